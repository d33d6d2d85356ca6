// What every look shows: text that stands out from its background in the
// grids, their headers and the side strip; disabled icons that look
// disabled; buttons named after their role.
#include "AutoHideStrip.h"
#include "OpenWindowFixture.h"
#include "DockSite.h"
#include "InstrumentGrid.h"
#include "SlideOutPanel.h"
#include "d_MainFormUnit.h"
#include "tables/TableText.h"

#include "sim/InstrumentTables.h"

#include "ui/Contrast.h"
#include "ui/DialogService.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using platform::contrastRatio;
using platform::MinTextContrast;

namespace {

// Each window of these tests takes ports of its own: slots 34 to 39.
constexpr int kFirstSlot = 34;

// Text as drawn: the colour that covers most of the picture is the
// background, the pixel that stands out most from it the text.
struct Drawn {
    // The colour that covers the most pixels; on a tie, whichever the hash meets first.
    QColor background;
    // The pixel colour of highest contrast against the background; it stays the background itself
    // when the picture holds one colour only.
    QColor text;
    double ratio() const { return contrastRatio(text, background); }
};

// Counts every colour, takes the most frequent as background, then keeps the colour of highest
// contrast against it, so softened edge pixels never lower the result while one solid text pixel
// exists.
Drawn measure(const QImage& picture)
{
    // One format gives one QRgb key per pixel, whatever format the grab came in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The count starts below zero so the first colour met always wins the first comparison.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Text starts equal to the background, so a blank region measures a colour against itself and
    // is reported with both names the same.
    Drawn drawn{QColor(background), QColor(background)};
    // Each colour is compared with the best found so far; the strict test keeps the first of equal
    // ratios.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrastRatio(QColor(it.key()), drawn.background) > drawn.ratio())
            drawn.text = QColor(it.key());
    return drawn;
}

// A widget's picture inside its border lines.
QImage inner(QWidget* widget, const QRect& rect, int inset)
{
    // The inset trims grid lines, borders and focus frames that would otherwise count as text:
    // with 3, a 100 x 20 cell gives a 94 x 14 picture.
    return widget->grab(rect.adjusted(inset, inset, -inset, -inset)).toImage();
}

QImage cell(TInstrumentGrid* grid, int col, int row)
{
    // Cells counts fixed rows and columns and the model does not, hence the offsets: with a row
    // offset of 1, grid row 2 is model row 1.
    const QModelIndex index = grid->model()->index(row - grid->rowOffset(), col - grid->colOffset());
    return inner(grid->viewport(), grid->visualRect(index), 3);
}

QImage headerCell(TInstrumentGrid* grid, int col)
{
    QHeaderView* header = grid->horizontalHeader();
    // Section positions are taken in the header's viewport, so a scrolled column is grabbed where
    // it is drawn.
    const int section = col - grid->colOffset();
    return inner(
        header, QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height()), 3);
}

QImage rowNumber(TInstrumentGrid* grid, int row)
{
    QHeaderView* header = grid->verticalHeader();
    const int section = row - grid->rowOffset();
    return inner(
        header, QRect(0, header->sectionViewportPosition(section), header->width(), header->sectionSize(section)), 3);
}

// Each test opens a window on slot 34 with the sequence and the calibration schedule filled from
// the simulator tables.
class Looks : public OpenWindowFixture {
protected:
    void SetUp() override
    {
        openWindow(kFirstSlot,
            {{"sgSequence", sim::sequenceTable(1).toText()}, {"sgScheduledCal", sim::scheduledCalTable(1).toText()}});
        QApplication::processEvents();
    }
    // Each test ends in VS2012, the look the window starts with, whatever look its loop left
    // behind.
    void TearDown() override { window_->ApplyStyle(QStringLiteral("VS2012")); }
};

} // namespace

TEST_F(Looks, EveryLookShowsGridsHeadersAndTheStripLegibly)
{
    TInstrumentGrid* sequence = grid("sgSequence");
    TAutoHideStrip* strip = window_->site()->autoHideStrip();
    QToolButton* testTab = strip->tabOf(panel("pnlIntrumentTest"));
    QToolButton* schedulesTab = strip->tabOf(panel("pnlSchedules"));
    // Row 4 is selected so the region at column 1, row 4 is drawn in the selection colours.
    sequence->SetRow(4);
    QStringList looks;
    auto* list = window_->findChild<QComboBox*>(QStringLiteral("cbStyle"));
    for (int i = 0; i < list->count(); ++i)
        looks << list->itemText(i);
    // The loop walks every entry of the style list; the count makes a look that leaves the list
    // fail here.
    ASSERT_EQ(looks.size(), 25);
    for (const QString& look : looks) {
        SCOPED_TRACE(look.toStdString());
        window_->ApplyStyle(look);
        // Sliding the schedules panel out for each look makes its frame, caption and grid draw in
        // the look just applied.
        strip->slideOut(panel("pnlSchedules"));
        QApplication::processEvents();
        const QLabel* caption = strip->slideOutFrame()->findChild<QLabel*>(QStringLiteral("pnlSlideOutCaption"));
        struct Region {
            const char* what;
            QImage picture;
        };
        // The regions are grabbed after the events are processed, so each picture is in the new
        // look.
        const Region regions[] = {
            {"cell", cell(sequence, 1, 2)},
            {"blue cell", cell(sequence, 5, 2)},
            {"selected cell", cell(sequence, 1, 4)},
            {"header", headerCell(sequence, 1)},
            {"row number", rowNumber(sequence, 2)},
            {"strip tab", inner(testTab, testTab->rect(), 3)},
            {"strip tab of the panel out", inner(schedulesTab, schedulesTab->rect(), 3)},
            {"panel out: caption", caption->parentWidget()->grab(caption->geometry()).toImage()},
            {"panel out: cell", cell(grid("sgScheduledCal"), 0, 1)},
            {"panel out: header", headerCell(grid("sgScheduledCal"), 0)},
        };
        for (const Region& r : regions) {
            // Each region must reach MinTextContrast between its dominant colour and its most
            // contrasting pixel; the message names both colours.
            const Drawn drawn = measure(r.picture);
            EXPECT_GE(drawn.ratio(), MinTextContrast)
                << r.what << ": " << drawn.text.name().toStdString() << " on " << drawn.background.name().toStdString();
        }
        strip->slideIn();
    }
}

namespace {

// How much a picture stands out from its dominant colour, summed over its
// pixels.
double ink(const QImage& picture)
{
    // Each pixel adds its contrast ratio against the dominant colour less one, so pixels close to
    // the background add little and a faded icon sums low.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QColor background = measure(image).background;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += contrastRatio(QColor(image.pixel(x, y)), background) - 1;
    return sum;
}

} // namespace

TEST_F(Looks, DisabledIconButtonsLookDisabledInTheDefaultAndADarkLook)
{
    for (const char* look : {"Windows", "Carbon", "VS2012Dark"}) {
        window_->ApplyStyle(QString::fromLatin1(look));
        for (const char* name : {"btnRequestDataRefresh", "btnRptRequest", "btnAction", "btnCalibration",
                 "btnEditCalSch", "btnEditSequence"}) {
            SCOPED_TRACE(std::string(look) + " " + name);
            auto* button = window_->findChild<QToolButton*>(QString::fromLatin1(name));
            // The window meets no server, so these commands start disabled; the assertion stops
            // the case if one does not.
            ASSERT_FALSE(button->isEnabled()); // offline
            // The icon only, not the caption under it.
            const QRect icon(0, 0, button->width(), button->iconSize().height() + 6);
            // The grab covers the icon height plus 6 pixels from the top, leaving out the caption
            // under the icon.
            const double disabled = ink(button->grab(icon).toImage());
            button->setEnabled(true);
            const double enabled = ink(button->grab(icon).toImage());
            // Disabled again at once, so the next look and the next test find the offline state.
            button->setEnabled(false);
            // Disabled ink must stay under 60 per cent of enabled: an enabled sum of 1000 allows
            // less than 600.
            EXPECT_LT(disabled, enabled * 0.6) << disabled << " against " << enabled;
        }
    }
}

TEST_F(Looks, EveryButtonIsNamedAfterItsRole)
{
    // The schedules panel is slid out so its slide-out frame, with the pin button named below, is
    // shown.
    window_->site()->autoHideStrip()->slideOut(panel("pnlSchedules"));
    int named = 0;
    for (QToolButton* button : window_->findChildren<QToolButton*>()) {
        if (button->objectName().isEmpty() || button->objectName().startsWith(QLatin1String("qt_")))
            continue; // the toolkit's own, such as the tab scroll arrows
        // Every remaining button needs an accessible name; the object name in the message tells
        // which one lacks it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
        ++named;
    }
    EXPECT_GT(named, 20);
    struct Case {
        const char* button;
        const char* name;
    };
    const Case cases[] = {
        {"btnRptRequest", "Report"},
        {"btnFont", "Pick a new font"},
        {"GlowButton10", "Load Default View"},
        {"btnScrollDocTabs", "View/Hide Scroll Doc Tabs"},
        {"btnEditCalSch", "Edit Calibration Schedule"},
        {"btnApplyEditMS", "Apply Changes to Maintenance Schedule"},
        {"btnUndoEditSQ", "Undo Edit of Instrument Sequence"},
        {"pnlSlideOutPin", "Dock Schedules"},
        {"pnlIntrumentTestTab", "Instrument Test"},
    };
    for (const Case& c : cases) {
        auto* button = window_->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QString::fromLatin1(c.name));
    }
    // The edit buttons keep their hints.
    EXPECT_EQ(window_->findChild<QToolButton*>(QStringLiteral("btnEditCalSch"))->toolTip(), QStringLiteral("Edit"));
}

namespace {

// The colours each widget of the window is drawn with.
QHash<const QWidget*, QString> coloursOf(QWidget* window)
{
    // Eight roles of the Active group, joined into one string per widget, so comparing two strings
    // compares all eight colours.
    static const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
        QPalette::Button, QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText};
    QHash<const QWidget*, QString> colours;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window itself is added, since findChildren returns only its descendants.
    widgets.prepend(window);
    for (const QWidget* widget : widgets) {
        QString text;
        for (const QPalette::ColorRole role : roles)
            text += widget->palette().color(QPalette::Active, role).name() + QLatin1Char(' ');
        colours.insert(widget, text);
    }
    return colours;
}

} // namespace

TEST_F(Looks, EveryLookChosenAfterADarkOneLooksAsWhenChosenFirst)
{
    auto* list = window_->findChild<QComboBox*>(QStringLiteral("cbStyle"));
    for (int i = 0; i < list->count(); ++i) {
        const QString look = list->itemText(i);
        SCOPED_TRACE(look.toStdString());
        // The look as the program starts, then the one chosen.
        window_->ApplyStyle(QStringLiteral("VS2012"));
        window_->ApplyStyle(look);
        const auto first = coloursOf(window_.get());
        // Going through Auric first must leave no trace on any widget's palette.
        window_->ApplyStyle(QStringLiteral("Auric"));
        window_->ApplyStyle(look);
        const auto after = coloursOf(window_.get());
        QStringList changed;
        // Widgets are matched by pointer; one absent from the second snapshot reads as an empty
        // string and counts as changed.
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (after.value(it.key()) != it.value())
                changed << QStringLiteral("%1 \"%2\" in \"%3\"")
                               .arg(QString::fromLatin1(it.key()->metaObject()->className()), it.key()->objectName(),
                                   it.key()->parentWidget() ? it.key()->parentWidget()->objectName() : QString());
        EXPECT_TRUE(changed.isEmpty()) << changed.size() << " widgets keep colours of the dark look, such as "
                                       << changed.mid(0, 5).join(", ").toStdString();
    }
}
