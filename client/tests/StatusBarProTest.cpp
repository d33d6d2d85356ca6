/*
 * Tests the status bar's panel layout and its click reporting. The fixture lays out a bar 500
 * pixels wide with four panels: a fixed 100, an auto-sized 50 and two fixed 40s. Each test then
 * reads panel rectangles or clicks panels, sometimes after setting a panel's width to zero.
 */
#include "StatusBarPro.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TStatusPanel panelOf(int width, bool autoSize = false)
{
    TStatusPanel panel;
    panel.Width = width;
    panel.AutoSize = autoSize;
    return panel;
}

struct FarlinkStatusBar : ::testing::Test {
    FarlinkStatusBar()
    {
        bar.resize(500, 31);
        bar.addPanel(panelOf(100));
        bar.addPanel(panelOf(50, true));
        bar.addPanel(panelOf(40));
        bar.addPanel(panelOf(40));
    }
    TStatusBarPro bar;
};

} // namespace

TEST_F(FarlinkStatusBar, TheAutoSizedPanelTakesTheFreeWidthAndHiddenPanelsTakeNone)
{
    const QRect fixed = bar.panelRect(0);
    const QRect grown = bar.panelRect(1);
    const QRect last = bar.panelRect(3);
    EXPECT_EQ(fixed.width(), 100);
    // The fixed panels take 100 + 40 + 40 = 180 of the 500 pixels. The auto-sized panel gets the
    // rest, checked only as more than 250 because the bar's own margins are not fixed here.
    EXPECT_GT(grown.width(), 250);
    EXPECT_LE(last.right(), bar.width());

    bar.setPanelWidth(2, 0);
    EXPECT_TRUE(bar.panelRect(2).isEmpty());
    EXPECT_GT(bar.panelRect(1).width(), grown.width());
    EXPECT_EQ(bar.panelAt(QPoint(bar.width() - 5, 15)), 3);
}

TEST_F(FarlinkStatusBar, AClickReportsThePanelUnderTheMouseButNotAHiddenOne)
{
    // The bar is shown so that the simulated mouse clicks reach it.
    bar.show();
    QSignalSpy clicks(&bar, &TStatusBarPro::panelClick);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.panelRect(2).center());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.takeFirst().at(0).toInt(), 2);

    // The centre is saved before hiding, because a zero-width panel's rectangle is empty and has
    // no centre to click.
    const QPoint wherePanel3Was = bar.panelRect(3).center();
    bar.setPanelWidth(3, 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, wherePanel3Was);
    for (const QList<QVariant>& click : clicks)
        EXPECT_NE(click.at(0).toInt(), 3);
}
