// The panels that hide automatically: "Schedules" and "Instrument Test" slide
// out of the side strip over the other panels and back, and pin to dock.
#include "AutoHideStrip.h"
#include "OpenWindowFixture.h"
#include "DockSite.h"
#include "InstrumentGrid.h"
#include "SlideOutPanel.h"
#include "d_MainFormUnit.h"
#include "tables/TableText.h"

#include "sim/InstrumentTables.h"

#include "ui/DialogService.h"

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Each window of these tests takes ports of its own: slots 34 to 39.
constexpr int kFirstSlot = 34;

class AutoHide : public OpenWindowFixture {
protected:
    void SetUp() override
    {
        openWindow(kFirstSlot,
            {{"sgScheduledCal", sim::scheduledCalTable(1).toText()},
                {"sgScheduledMaint", sim::scheduledMaintTable(1).toText()},
                {"sgInstrumentTest", sim::instrumentTestTable(1).toText()}});
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        strip_ = window_->site()->autoHideStrip();
    }

    TSlideOutPanel* frame() { return strip_->slideOutFrame(); }
    void clickTab(const char* panelName)
    {
        QToolButton* tab = strip_->tabOf(panel(panelName));
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    }
    // Where a widget lies in the window.
    QRect inWindow(const QWidget* widget) const
    {
        return QRect(widget->mapTo(window_.get(), QPoint(0, 0)), widget->size());
    }

    TAutoHideStrip* strip_ = nullptr;
};

} // namespace

TEST_F(AutoHide, TheTabSlidesThePanelOutOverTheOthersAtItsWidthWithItsEditedColumnInView)
{
    struct Case {
        const char* panel;
        const char* grid;
        int editedColumn; // -1: none
    };
    for (const Case c : {Case{"pnlSchedules", "sgScheduledCal", 3}, Case{"pnlSchedules", "sgScheduledMaint", 6},
             Case{"pnlIntrumentTest", "sgInstrumentTest", -1}}) {
        SCOPED_TRACE(c.grid);
        QDockWidget* sequence = panel("pnlSequence");
        const QRect sequenceBefore = inWindow(sequence);
        clickTab(c.panel);
        ASSERT_EQ(strip_->panelOut(), panel(c.panel));
        EXPECT_TRUE(strip_->tabOf(panel(c.panel))->isChecked());
        EXPECT_TRUE(panel(c.panel)->isHidden()); // not docked: the others keep their place
        EXPECT_EQ(inWindow(sequence), sequenceBefore);
        EXPECT_TRUE(frame()->isVisible());
        EXPECT_GE(frame()->width(), 447);
        EXPECT_LE(inWindow(frame()).right(), window_->width() - 1);
        EXPECT_EQ(frame()->x(), strip_->geometry().right() + 1);
        EXPECT_TRUE(inWindow(frame()).intersects(sequenceBefore)); // over the sequence
        TInstrumentGrid* g = grid(c.grid);
        EXPECT_TRUE(frame()->isAncestorOf(g));
        EXPECT_TRUE(g->isVisible());
        EXPECT_TRUE(frame()->isAncestorOf(QApplication::focusWidget()));
        if (c.editedColumn >= 0) {
            const QHeaderView* header = g->horizontalHeader();
            const int right = header->sectionViewportPosition(c.editedColumn) + header->sectionSize(c.editedColumn);
            EXPECT_LE(right, g->viewport()->width()) << "the edited column is cut off";
        } else {
            // The window has room for every column.
            EXPECT_LE(g->horizontalHeader()->length(), g->viewport()->width()) << "columns are cut off";
        }
        clickTab(c.panel); // the tab again: back into the strip
        EXPECT_EQ(strip_->panelOut(), nullptr);
        EXPECT_FALSE(frame()->isVisible());
        EXPECT_FALSE(strip_->tabOf(panel(c.panel))->isChecked());
        EXPECT_TRUE(panel(c.panel)->isAncestorOf(g)); // the contents are home
    }
}

TEST_F(AutoHide, ThePanelSlidesBackInWhenTheFocusOrAClickGoesElsewhere)
{
    auto* log = window_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    clickTab("pnlSchedules");
    ASSERT_EQ(strip_->panelOut(), panel("pnlSchedules"));
    // The focus moving inside the panel keeps it out.
    grid("sgScheduledMaint")->setFocus();
    EXPECT_EQ(strip_->panelOut(), panel("pnlSchedules"));
    log->setFocus();
    EXPECT_EQ(strip_->panelOut(), nullptr);
    EXPECT_TRUE(panel("pnlSchedules")->isAncestorOf(grid("sgScheduledCal")));

    // From one tab to the other: one panel out at a time.
    clickTab("pnlSchedules");
    clickTab("pnlIntrumentTest");
    EXPECT_EQ(strip_->panelOut(), panel("pnlIntrumentTest"));
    EXPECT_TRUE(panel("pnlSchedules")->isAncestorOf(grid("sgScheduledCal")));

    // A click on something that takes no focus.
    QWidget* status = window_->findChild<QWidget*>(QStringLiteral("StatusBarPro1"));
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(strip_->panelOut(), nullptr);

    // Ctrl+F4 in the panel sends it back too.
    clickTab("pnlIntrumentTest");
    ASSERT_TRUE(frame()->isAncestorOf(QApplication::focusWidget()));
    window_->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(strip_->panelOut(), nullptr);
    EXPECT_TRUE(panel("pnlIntrumentTest")->isHidden());
}

TEST_F(AutoHide, PinningDocksThePanelAtItsWidthAndClosingItReturnsItToTheStrip)
{
    QDockWidget* schedules = panel("pnlSchedules");
    clickTab("pnlSchedules");
    QToolButton* pin = frame()->pinButton();
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Dock Schedules"));
    QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(strip_->panelOut(), nullptr);
    EXPECT_TRUE(schedules->isVisible());
    EXPECT_FALSE(schedules->isFloating());
    EXPECT_EQ(window_->dockWidgetArea(schedules), Qt::LeftDockWidgetArea);
    EXPECT_NEAR(schedules->width(), 447, 8);
    EXPECT_TRUE(schedules->isAncestorOf(grid("sgScheduledCal")));
    EXPECT_FALSE(strip_->tabOf(schedules)->isVisible());
    // The sequence now shares the width with it.
    EXPECT_GE(panel("pnlSequence")->x(), schedules->geometry().right());

    // Still in the strip, the other panel slides out as before.
    clickTab("pnlIntrumentTest");
    EXPECT_EQ(strip_->panelOut(), panel("pnlIntrumentTest"));
    strip_->slideIn();

    schedules->close();
    QApplication::processEvents(); // the strip lays out its tabs
    EXPECT_TRUE(strip_->tabOf(schedules)->isVisible());
    clickTab("pnlSchedules");
    EXPECT_EQ(strip_->panelOut(), schedules);

    // The View menu docks a panel that is out, with its contents.
    schedules->toggleViewAction()->trigger();
    EXPECT_EQ(strip_->panelOut(), nullptr);
    EXPECT_TRUE(schedules->isVisible());
    EXPECT_TRUE(schedules->isAncestorOf(grid("sgScheduledCal")));
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}
