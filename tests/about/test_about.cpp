/*
 * Tests frmAbout: its fixed layout, and its two OK labels. Label2 is the resting OK and Label3 is
 * the larger one shown under the pointer. The tests also check how moving the pointer switches
 * between these looks and which clicks close the box. Each test shows the instance and tears it
 * down afterwards, so the next instance() call builds a new box. atRest and underPointer define
 * the two looks by the visibility and enabled state of the two labels.
 */
#include "about/frmabout.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AboutBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box = frmAbout::instance();
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }

    void TearDown() override
    {
        // instance() is called only when a box exists, so a box the test already closed is not
        // built again just to be deleted.
        if (frmAbout::exists())
            delete frmAbout::instance();
        // Runs the pending deferred deletions, so a box whose deletion was posted is destroyed
        // before the next test asks for an instance.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool atRest() const
    {
        // Under the pointer, Label2's visibility is not checked, only that it is disabled; Label3
        // is expected to cover it.
        return box->Label2->isVisible() && box->Label2->isEnabled() && !box->Label3->isVisible();
    }
    bool underPointer() const
    {
        return !box->Label2->isEnabled() && box->Label3->isVisible();
    }
    // A point of a control, in the box's coordinates.
    QPoint centreOf(QWidget *w) const { return w->geometry().center(); }
    void moveTo(const QPoint &p) { QTest::mouseMove(box, p); }

    frmAbout *box = nullptr;
};

TEST_F(AboutBox, IsBuiltAtRestWithTheDesignedLayout)
{
    EXPECT_EQ(box->size(), QSize(291, 198));
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(box->mask().isEmpty());
    EXPECT_EQ(box->Label4->text(), QStringLiteral("ONDAVEL"));
    EXPECT_EQ(box->Label2->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->Label3->text(), QStringLiteral("OK"));
    EXPECT_FALSE(box->Label6->text().isEmpty());
    EXPECT_TRUE(atRest());

    // The pointer look covers the resting OK entirely.
    EXPECT_EQ(box->Label3->geometry().topLeft(), box->Label2->geometry().topLeft());
    EXPECT_EQ(box->Label3->width(), box->Label2->width());
    // Same top-left and width, five pixels taller: Label3 reaches below Label2, which the move
    // near its bottom edge relies on.
    EXPECT_EQ(box->Label3->height(), box->Label2->height() + 5);

    // The outline ignores the mouse, so moves over it reach the widget beneath; the background
    // checks rely on this.
    EXPECT_TRUE(box->Shape1->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (QLabel *ok : {box->Label2, box->Label3}) {
        EXPECT_EQ(ok->cursor().shape(), Qt::BitmapCursor);
        // Both OK labels carry the same 32x32 bitmap cursor with hot spot (12, 1).
        EXPECT_EQ(ok->cursor().hotSpot(), QPoint(12, 1));
        EXPECT_EQ(ok->cursor().pixmap().size(), QSize(32, 32));
    }
}

TEST_F(AboutBox, PointerOverOkSwitchesLooksAndTheBackgroundSwitchesBack)
{
    moveTo(centreOf(box->Label2));
    EXPECT_TRUE(underPointer());

    // Over the title and the line nothing changes, in either look.
    moveTo(centreOf(box->Label4));
    EXPECT_TRUE(underPointer());
    moveTo(centreOf(box->Label6));
    EXPECT_TRUE(underPointer());
    // Over the larger OK itself neither.
    moveTo(box->Label3->geometry().bottomLeft() + QPoint(2, -1));
    EXPECT_TRUE(underPointer());

    // The orange outline lets the move through to the background.
    moveTo(QPoint(2, 100));
    EXPECT_TRUE(atRest());
    moveTo(centreOf(box->Label4));
    EXPECT_TRUE(atRest());
    moveTo(QPoint(150, 130));
    EXPECT_TRUE(atRest());
}

TEST_F(AboutBox, EitherOkClosesTheBoxAndTheNextOneOpensAtRest)
{
    // Clicked at rest.
    QTest::mouseClick(box->Label2, Qt::LeftButton);
    // The box pointer is still valid here: visibility is checked before the posted deletion is
    // run.
    EXPECT_FALSE(frmAbout::exists());
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Clicked in the pointer look: the larger OK takes the click.
    box = frmAbout::instance();
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(atRest());
    moveTo(centreOf(box->Label2));
    ASSERT_TRUE(underPointer());
    // Through the window, so the click lands on whatever lies on top there.
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, centreOf(box->Label2));
    EXPECT_FALSE(frmAbout::exists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    box = frmAbout::instance();
    // isVisibleTo is used without showing the new box. A box closed in the pointer look still
    // comes back at rest.
    EXPECT_FALSE(box->Label3->isVisibleTo(box));
    EXPECT_TRUE(box->Label2->isVisibleTo(box));
    EXPECT_TRUE(box->Label2->isEnabled());
}

TEST_F(AboutBox, OtherButtonsAndClicksElsewhereDoNotClose)
{
    // A right click on OK, a left click on the background and a left click on the title must all
    // leave the box open.
    QTest::mouseClick(box->Label2, Qt::RightButton);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(150, 130));
    QTest::mouseClick(box->Label4, Qt::LeftButton);
    EXPECT_TRUE(frmAbout::exists());
    EXPECT_TRUE(box->isVisible());
}

} // namespace
