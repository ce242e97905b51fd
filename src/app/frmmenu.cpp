/*
 * A hidden tool window owns the piano's three pop-up menus and their actions. The main window gets
 * the menu for a clicked label from menuForLabel. Each action's triggered signal runs one handler,
 * which does one of four things: it runs a dialog modally, brings a tool window to the front,
 * closes the main window, or hands a file in the program folder to the desktop. instance() creates
 * the window on first use, and a QPointer tracks it.
 */
#include "app/frmmenu.h"

#include "about/frmabout.h"
#include "app/frmutama.h"
#include "app/kit/captions.h"
#include "app/kit/datafolder.h"
#include "input/frminput.h"
#include "midi/frminstrument.h"
#include "midi/frmvolume.h"
#include "notes/frmnote.h"
#include "recording/frmrecord.h"
#include "settings/frmoption.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QUrl>

// QPointer turns null when the window is deleted, so exists() then reports false and the next
// instance() builds a new one.
static QPointer<frmMenu> s_instance;

// The caption tables reach the window through its registration.
static const CaptionWindow kCaptionWindow("frmMenu", []() -> QObject * { return frmMenu::instance(); });

frmMenu *frmMenu::instance()
{
    if (!s_instance)
        s_instance = new frmMenu;
    return s_instance;
}

bool frmMenu::exists()
{
    return !s_instance.isNull();
}

frmMenu::frmMenu()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMenu"));
    // Even if shown, nothing reaches the screen; the widget only parents the menus.
    setAttribute(Qt::WA_DontShowOnScreen);

    // The menus are owned by this hidden window but pop up over the piano.
    mnuMenu = new QMenu(QStringLiteral("&Menu"), this);
    mnuRecord = mnuMenu->addAction(QStringLiteral("&Record Control"));
    mnuVolume = mnuMenu->addAction(QStringLiteral("&Volume Control"));
    mnuMenu->addSeparator();
    mnuOption = mnuMenu->addAction(QStringLiteral("&Option"));
    mnuMenu->addSeparator();
    mnuExit = mnuMenu->addAction(QStringLiteral("E&xit"));

    mnuTool = new QMenu(QStringLiteral("&Tool"), this);
    mnuInstrument = mnuTool->addAction(QStringLiteral("&Set Instrument"));
    mnuNote = mnuTool->addAction(QStringLiteral("&Note view"));

    mnuHelp = new QMenu(QStringLiteral("&Help"), this);
    mnuReadme = mnuHelp->addAction(QStringLiteral("Read &Me"));
    mnuFHelp = mnuHelp->addAction(QStringLiteral("&Help"));
    mnuHelp->addSeparator();
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));

    // Each action's object name is its member's name, so findChild with that name finds it.
    for (auto [item, name] : {std::pair{mnuRecord, "mnuRecord"}, {mnuVolume, "mnuVolume"}, {mnuOption, "mnuOption"},
                              {mnuExit, "mnuExit"}, {mnuInstrument, "mnuInstrument"}, {mnuNote, "mnuNote"},
                              {mnuReadme, "mnuReadme"}, {mnuFHelp, "mnuFHelp"}, {mnuAbout, "mnuAbout"}})
        item->setObjectName(QString::fromLatin1(name));

    connect(mnuRecord, &QAction::triggered, this, &frmMenu::mnuRecord_Click);
    connect(mnuVolume, &QAction::triggered, this, &frmMenu::mnuVolume_Click);
    connect(mnuOption, &QAction::triggered, this, &frmMenu::mnuOption_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMenu::mnuExit_Click);
    connect(mnuInstrument, &QAction::triggered, this, &frmMenu::mnuInstrument_Click);
    connect(mnuNote, &QAction::triggered, this, &frmMenu::mnuNote_Click);
    connect(mnuReadme, &QAction::triggered, this, &frmMenu::mnuReadme_Click);
    connect(mnuFHelp, &QAction::triggered, this, &frmMenu::mnuFHelp_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMenu::mnuAbout_Click);

    // Playing from the computer keyboard and MIDI keyboards joins TOOL last.
    mnuKeyboardInput = mnuTool->addAction(QStringLiteral("&Keyboard and MIDI Input"));
    mnuKeyboardInput->setObjectName(QStringLiteral("mnuKeyboardInput"));
    connect(mnuKeyboardInput, &QAction::triggered, this, &frmMenu::mnuKeyboardInput_Click);
}

QMenu *frmMenu::menuForLabel(int k) const
{
    // Only 0, 1 and 2 map to a menu; any other k gives nullptr, which lblMenu_Click takes as no
    // menu to open.
    switch (k) {
    case 0:
        return mnuMenu;
    case 1:
        return mnuTool;
    case 2:
        return mnuHelp;
    default:
        return nullptr;
    }
}

bool OpenWithDesktop(const QString &path)
{
    // Handed over as a file location, so no shell ever parses the path.
    if (!QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// A tool window beside the keyboard: shown, or brought to the front when it
// is open already.
void ShowModeless(QWidget *window)
{
    // A hidden window appears; one already open behind others comes to the front and takes the
    // focus.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void frmMenu::mnuRecord_Click()
{
    ShowModeless(frmRecord::instance());
}

void frmMenu::mnuVolume_Click()
{
    // exec blocks in its own event loop until the dialog closes, so Volume, Option, Set Instrument
    // and About are modal, while Record, Note view and Keyboard input stay modeless.
    frmVolume::instance()->exec();
}

void frmMenu::mnuOption_Click()
{
    frmOption::instance()->exec();
}

void frmMenu::mnuExit_Click()
{
    // Closing the piano window runs its closeEvent, which unloads and ends the whole process.
    frmUtama::instance()->close();
}

void frmMenu::mnuInstrument_Click()
{
    frmInstrument::instance()->exec();
}

void frmMenu::mnuNote_Click()
{
    ShowModeless(frmNote::instance());
}

void frmMenu::mnuReadme_Click()
{
    // The result is ignored: a missing file does nothing visible.
    OpenWithDesktop(ProgramFolder() + QStringLiteral("/read me.txt"));
}

void frmMenu::mnuFHelp_Click()
{
    OpenWithDesktop(ProgramFolder() + QStringLiteral("/Help.doc"));
}

void frmMenu::mnuAbout_Click()
{
    frmAbout::instance()->exec();
}

void frmMenu::mnuKeyboardInput_Click()
{
    ShowModeless(frmInput::instance());
}

void OpenInNoteView(const QString &path)
{
    // The Note View is shown and brought forward before the file is opened in it.
    frmNote *note = frmNote::instance();
    ShowModeless(note);
    note->OpenNoteFile(path);
}
