#include "app/frmmenu.h"
#include "app/frmutama.h"
#include "app/kit/datafolder.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/shutdown.h"
#include "exitstandin.h"
#include "midi/modmidi.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Separators become "-" so that a menu's whole layout compares as one string list. The "&" before
// a letter in a caption marks its access key.
QStringList captionsOf(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(Menus, TheTreeHoldsEveryItemWithItsAccessKey)
{
    frmMenu *m = frmMenu::instance();
    EXPECT_EQ(captionsOf(m->menuForLabel(0)),
              (QStringList{"&Record Control", "&Volume Control", "-", "&Option", "-", "E&xit"}));
    // Items added later follow the original ones.
    EXPECT_EQ(captionsOf(m->menuForLabel(1)), (QStringList{"&Set Instrument", "&Note view", "&Keyboard and MIDI Input"}));
    EXPECT_EQ(captionsOf(m->menuForLabel(2)), (QStringList{"Read &Me", "&Help", "-", "&About"}));
    EXPECT_FALSE(m->isVisible());
}

TEST(Menus, EachOpensUnderItsLabelLeftEdgesAligned)
{
    frmUtama *w = frmUtama::instance();
    const QPoint twips[] = {{240, 480}, {945, 480}, {1605, 480}};
    const QString captions[] = {"MENU", "TOOL", "HELP"};
    for (int k = 0; k < 3; ++k) {
        // The expected positions are twip coordinates divided by 15. For example, TOOL at 945
        // twips lands at x 63 and y 32, and that x must equal its label's own x.
        EXPECT_EQ(w->menuPosition(k), QPoint(twips[k].x() / 15, twips[k].y() / 15)) << k;
        EXPECT_EQ(w->menuPosition(k).x(), w->lblMenu[k]->x());
        EXPECT_EQ(w->lblMenu[k]->text(), captions[k]);
    }
}

TEST(Menus, ReadMeAndHelpStaySilentWhenTheFileIsMissing)
{
    ErrorBoxCatcher boxes;
    UrlCatcher desktop;
    // A path that does not exist makes OpenWithDesktop return false. The test then expects neither
    // menu item to raise an error box or pass a URL to the desktop.
    EXPECT_FALSE(OpenWithDesktop(QStringLiteral("/nonexistent folder/read me.txt")));
    frmMenu::instance()->mnuReadme->trigger();
    frmMenu::instance()->mnuFHelp->trigger();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(desktop.urls.isEmpty());
}

// The desktop is handed the program folder's own files, as file locations.
TEST(Menus, ReadMeAndHelpHandTheirFilesToTheDesktop)
{
    QTemporaryDir folder;
    for (const char *name : {"read me.txt", "Help.doc"})
        WriteBytes(folder.filePath(QString::fromLatin1(name)), "text");
    SetProgramFolder(folder.path());
    // Clearing the program folder afterwards keeps later tests from looking in this temporary
    // folder, which is deleted when the test ends.
    const auto restore = qScopeGuard([] { SetProgramFolder({}); });
    UrlCatcher desktop;

    frmMenu::instance()->mnuReadme->trigger();
    frmMenu::instance()->mnuFHelp->trigger();
    // Read Me comes before Help because they were triggered in that order. Each is passed as a
    // local file URL, and the space in "read me.txt" is part of the path.
    EXPECT_EQ(desktop.urls, (QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("read me.txt"))),
                                         QUrl::fromLocalFile(folder.filePath(QStringLiteral("Help.doc")))}));
}

TEST(Menus, TheProgramFolderIsBesideABuildOrTheInstalledDataFolder)
{
    QTemporaryDir root;
    const QString build = root.path() + QStringLiteral("/build/src/app");
    const QString bin = root.path() + QStringLiteral("/prefix/bin");
    const QString data = root.path() + QStringLiteral("/prefix/share/ondavel");
    for (const QString &dir : {build, bin, data})
        ASSERT_TRUE(QDir().mkpath(dir));
    // The empty read me file marks the build directory as a program folder in its own right.
    QFile readMe(build + QStringLiteral("/read me.txt"));
    ASSERT_TRUE(readMe.open(QIODevice::WriteOnly));
    readMe.close();

    EXPECT_EQ(ProgramFolderFor(build), build);
    // The bin directory holds no such file, so its folder resolves to the installed data folder
    // under share. Canonical paths are compared so that a temporary directory reached through a
    // symlink still matches.
    EXPECT_EQ(QDir(ProgramFolderFor(bin)).canonicalPath(), QDir(data).canonicalPath());
}

TEST(Menus, ExitRunsTheShutdown)
{
    TempSettings settings;
    SetSynthAudioOutput(false);
    int exits = 0;
    int hooks = 0;
    const ExitStandIn exit([&] { ++exits; });
    AddShutdownHook([&] { ++hooks; });
    // Form_Load must succeed and leave a MIDI device open. Otherwise the zero MidiResult checked
    // after Exit would prove nothing about closing it.
    ASSERT_TRUE(frmUtama::instance()->Form_Load());
    ASSERT_NE(MidiOutHandle, 0);
    frmMenu::instance()->mnuExit->trigger();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(MidiResult, 0); // the device closed
}

TEST(Drag, MovesTheWindowByTheCursorsDeltaWhateverTheTwipsPerPixel)
{
    QWidget window;
    window.move(100, 100);
    DragHandle *d = DragHandle::attach(&window);
    // The window moves by the cursor's pixel delta, independent of the twips-per-pixel value. Each
    // pass starts from wherever the previous pass left the window.
    for (int tpp : {15, 12, 8}) {
        TwipsPerPixelX = tpp;
        TwipsPerPixelY = tpp;
        const QPoint start = window.pos();
        d->buttonDown({500, 400});
        EXPECT_TRUE(Dragging);
        d->mouseMove({530, 390});
        d->mouseMove({900, 1000}); // far beyond the window: it still catches up
        // Both moves add up to the total delta from the press point: 900 − 500 = 400 and 1000 −
        // 400 = 600.
        EXPECT_EQ(window.pos(), start + QPoint(400, 600)) << tpp;
        EXPECT_EQ(DragPoint, QPoint(900, 1000));
        d->buttonUp();
        EXPECT_FALSE(Dragging);
        // After buttonUp, a mouse move must leave the window where it is.
        d->mouseMove({0, 0});
        EXPECT_EQ(window.pos(), start + QPoint(400, 600));
    }
}

TEST(Drag, OnlyTheSurfaceItselfStartsADragAndAnyButtonDoes)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 100);
    auto *label = new QLabel(QStringLiteral("label"), &window);
    label->setGeometry(10, 10, 60, 20);
    auto *shape = new QWidget(&window);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shape->setGeometry(100, 10, 60, 60);
    DragHandle::attach(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow *h = window.windowHandle();

    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(20, 15));
    // The label takes the press itself, so no drag begins.
    EXPECT_FALSE(Dragging) << "a press on a label";
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(20, 15));

    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The shape ignores mouse events, so the press falls through to the window surface. Every
        // mouse button starts a drag there.
        QTest::mousePress(h, b, {}, QPoint(120, 30)); // behind a shape counts as surface
        EXPECT_TRUE(Dragging) << b;
        QTest::mouseRelease(h, b, {}, QPoint(120, 30));
        EXPECT_FALSE(Dragging);
    }
}
