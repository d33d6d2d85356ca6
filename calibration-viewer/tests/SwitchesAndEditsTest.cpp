/*
 * Drives a CalibrationViewer through its unit, mode and fit boxes and its point buttons, then
 * checks the grid, fit texts, chart and buttons it shows. Dialog answers are scripted. The fixture
 * writes a library of four runs, opens it and shows the form. Each test picks a run by title and
 * queues Yes or No before a change that asks a question. The last test checks convertMasses on a
 * grid by itself.
 */
#include "CalibrationViewer.h"
#include "MassUnitSwitch.h"
#include "TestLibraries.h"
#include "core/Exception.h"
#include "ui/DialogService.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorbit;
using platform::DialogAnswer;
using quorbit::test::usSettings;
using quorbit::test::writeLibrary;

namespace {

class QuorbitSwitches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mass has an ignored point, P4, and a "Yes" in capitals. Bad mass has a concentration
        // that cannot be read. Fine mass lies on a line of slope 152 with masses finer than four
        // decimals, for example 0.125 × 152 = 19.
        const QString path = writeLibrary(folder_, "Test.lib",
            {
                "[Air]",
                QStringLiteral(u"Unit=\u00B5g m-\u00B3"),
                "Mode=Height",
                "FitType=Least Squares",
                "P1=1,1,10,100,yes",
                "P2=2,2,20,300,yes",
                "[Mass]",
                "Unit=pg",
                "Mode=Height",
                "FitType=Least Squares",
                "Reslope%=10",
                "P1=1,1.5,15,100,yes",
                "P2=2,3,30,200,yes",
                "P3=3,4.5,45,300,Yes",
                "P4=4,6,70,400,no",
                "P5=5,7.5,75,500,yes",
                "[Bad mass]",
                "Unit=pg",
                "Mode=Height",
                "FitType=Least Squares",
                "P1=1,1.5,15,100,yes",
                "P2=2,oops,30,200,yes",
                "P3=3,4.5,45,300,yes",
                "[Fine mass]",
                "Unit=pg",
                "Mode=Height",
                "FitType=Least Squares",
                "P1=1,0.125,19,0,yes",
                "P2=2,0.25,38,0,yes",
                "P3=3,1.25,190,0,yes",
                "P4=4,2.75,418,0,yes",
            });
        viewer_.FormCreate({"itNone", path}, folder_.path() + u'/');
        viewer_.FormShow();
    }

    void pick(const QString& title)
    {
        // Runs are chosen by their index in the history list. The dialog record is then cleared,
        // so each test sees only its own questions.
        viewer_.cbxCalLibraryChange(int(viewer_.display().history.entries.indexOf(title)));
        dialogs_->clear();
    }

    QString cell(int row, int column) const { return viewer_.display().grid.cell(row, column); }
    // Row 0 holds the titles, so the points are rows 1 to rows.
    QStringList masses(int rows) const
    {
        QStringList texts;
        for (int r = 1; r <= rows; ++r)
            texts << cell(r, ColConcentration);
        return texts;
    }
    const CalibrationDisplay& display() const { return viewer_.display(); }

    // Members are built in declaration order, so the viewer is built last and destroyed first,
    // while the scripted dialogs still exist.
    QTemporaryDir folder_;
    platform::ScopedScriptedDialogs dialogs_;
    CalibrationViewer viewer_{usSettings()};
};

} // namespace

TEST_F(QuorbitSwitches, MassSwitchesBetweenPicogramAndNanogram)
{
    pick("Mass");
    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.cbxCalUnitChange(1);
    EXPECT_EQ(dialogs_->texts(), QStringList{kQuestionProceed});
    // Dividing by 1000 turns 1.5 pg into 0.0015 ng, written with four decimals; the refit slope
    // becomes 15 / 0.0015 = 10000.
    EXPECT_EQ(masses(2), (QStringList{"0.0015", "0.0030"}));
    EXPECT_EQ(viewer_.CalUnit, "ng");
    EXPECT_EQ(display().unitBox.selected, 1);
    // refitted: the slope is now per ng
    EXPECT_EQ(display().slopeText, "10000.00000");

    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.cbxCalUnitChange(0);
    // Back in pg, the masses keep four decimals instead of the library's text.
    EXPECT_EQ(masses(2), (QStringList{"1.5000", "3.0000"}));
    EXPECT_EQ(viewer_.CalUnit, "pg");
    EXPECT_EQ(display().slopeText, "   10.00000");
}

TEST_F(QuorbitSwitches, FineMassesSurviveARoundTrip)
{
    // a perfect line of slope 152 through masses finer than the four decimals shown
    pick("Fine mass");
    const QStringList residuals{"0.00000", "0.00000", "0.00000", "0.00000"};
    auto residualPercents = [this] {
        QStringList texts;
        for (int r = 1; r <= 4; ++r)
            texts << cell(r, ColResidualPercent);
        return texts;
    };
    // 19 / 0.125 = 152.
    EXPECT_EQ(display().slopeText, "  152.00000");

    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.cbxCalUnitChange(1);
    EXPECT_EQ(masses(4), (QStringList{"0.0001", "0.0003", "0.0013", "0.0028"})); // shown rounded
    EXPECT_EQ(display().slopeText, "152000.00000");                              // fitted exactly
    for (const QString& percent : residualPercents())                            // single precision at a ten-thousandth
        EXPECT_LT(std::fabs(percent.toDouble()), 1e-4) << percent.toStdString();

    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.cbxCalUnitChange(0);
    // The exact masses kept beside the grid give back 0.125, not the shown 0.0001 × 1000 = 0.1.
    EXPECT_EQ(masses(4), (QStringList{"0.1250", "0.2500", "1.2500", "2.7500"}));
    EXPECT_EQ(display().slopeText, "  152.00000");
    EXPECT_EQ(display().interceptText, "    0.00000");
    EXPECT_EQ(residualPercents(), residuals);
    for (int r = 1; r <= 4; ++r) {
        ASSERT_TRUE(display().grid.exactMass(r));
        EXPECT_EQ(
            display().grid.exactMass(r)->value(), QStringLiteral("0.125 0.25 1.25 2.75").split(' ')[r - 1].toDouble());
    }

    // a point edit keeps the exact masses; picking the run again drops them
    dialogs_->answerNext(DialogAnswer::Yes);
    // Deleting row 1 moves 0.25 up into row 1, and its exact mass moves with it.
    viewer_.StringGridCalibration0SelectCell(0, 1);
    viewer_.btnIgnorePntClick(PointEdit::Delete);
    EXPECT_EQ(display().slopeText, "  152.00000");
    EXPECT_EQ(display().grid.exactMass(1)->value(), 0.25L);
    pick("Fine mass");
    EXPECT_FALSE(display().grid.exactMass(1));
    // Reloading takes the library's text as written, with no exact masses.
    EXPECT_EQ(masses(1), QStringList{"0.125"});
}

TEST_F(QuorbitSwitches, MassSwitchAnsweredNoPutsTheBoxBack)
{
    pick("Mass");
    dialogs_->answerNext(DialogAnswer::No);
    viewer_.cbxCalUnitChange(1);
    // No puts the unit box back on pg and leaves the masses as loaded.
    EXPECT_EQ(display().unitBox.selected, 0);
    EXPECT_EQ(masses(2), (QStringList{"1.5", "3"}));
    EXPECT_EQ(viewer_.CalUnit, "pg");
}

TEST_F(QuorbitSwitches, SameUnitRefitsWithoutConverting)
{
    pick("Mass");
    viewer_.btnIgnorePntClick(PointEdit::Ignore); // answered No: nothing
    dialogs_->answerNext(DialogAnswer::Yes);
    // Choosing the current unit asks, then refits, and leaves the masses unconverted.
    viewer_.cbxCalUnitChange(0);
    EXPECT_EQ(masses(2), (QStringList{"1.5", "3"}));
    EXPECT_EQ(display().slopeText, "   10.00000");
}

TEST_F(QuorbitSwitches, OtherInstrumentsDoNotSwitchUnits)
{
    pick("Air");
    // Air's unit is neither pg nor ng, so nothing is asked or converted.
    viewer_.cbxCalUnitChange(1);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_EQ(display().unitBox.selected, 1); // only the box's entry changes
    EXPECT_EQ(masses(2), (QStringList{"1", "2"}));
}

TEST_F(QuorbitSwitches, UnparsableMassStopsTheConversionHalfWay)
{
    pick("Bad mass");
    dialogs_->answerNext(DialogAnswer::Yes);
    try {
        // Row 1 is converted before row 2 throws, and the unit has already changed; neither is
        // undone.
        viewer_.cbxCalUnitChange(1);
        FAIL() << "the conversion should fail";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), kInvalidCalibrationData);
    }
    EXPECT_EQ(masses(3), (QStringList{"0.0015", "oops", "4.5"}));
    EXPECT_EQ(viewer_.CalUnit, "ng");
}

TEST_F(QuorbitSwitches, NothingSwitchesBeforeARunIsChosen)
{
    // Before a run is picked, the boxes move but nothing is asked or fitted.
    viewer_.cbxMeasureModeChange(1);
    viewer_.cbxFitTypeChange(2);
    viewer_.cbxCalUnitChange(1);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_EQ(display().modeBox.selected, 1);
    EXPECT_TRUE(display().slopeText.isEmpty());
}

TEST_F(QuorbitSwitches, ModeSwitchYesThenNo)
{
    pick("Air");
    dialogs_->answerNext(DialogAnswer::Yes);
    // Air's areas 100 and 300 at concentrations 1 and 2 give slope (300 − 100) / (2 − 1) = 200;
    // its heights gave 10.
    viewer_.cbxMeasureModeChange(1);
    EXPECT_EQ(viewer_.measureMode, "Area");
    EXPECT_EQ(display().slopeText, "  200.00000");

    dialogs_->answerNext(DialogAnswer::No);
    // No leaves both the box and the mode on Area; two questions were asked in all.
    viewer_.cbxMeasureModeChange(0);
    EXPECT_EQ(display().modeBox.text(), "Area");
    EXPECT_EQ(viewer_.measureMode, "Area");
    EXPECT_EQ(display().slopeText, "  200.00000");
    EXPECT_EQ(dialogs_->texts(), QStringList(2, kQuestionProceed));
}

TEST_F(QuorbitSwitches, FitSwitchToQuadraticShowsTheCurvature)
{
    pick("Mass");
    dialogs_->answerNext(DialogAnswer::Yes);
    // Index 2 is Quadratic. Mass's included points lie on y = 10x, so the curvature is 0.
    viewer_.cbxFitTypeChange(2);
    EXPECT_EQ(viewer_.fitType, "Quadratic");
    EXPECT_EQ(display().correlationCaption, "Curvature");
    EXPECT_EQ(display().correlationText, "    0.00000");
    EXPECT_GT(display().chart.line.size(), 700); // the curve up to 7.5
    // the reslope curve runs from the boxes' coefficients
    EXPECT_GT(display().chart.reslope.size(), 700);

    dialogs_->answerNext(DialogAnswer::No);
    // Answered No, the box stays on Quadratic.
    viewer_.cbxFitTypeChange(1);
    EXPECT_EQ(display().fitBox.text(), "Quadratic");
    EXPECT_EQ(display().correlationCaption, "Curvature");

    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.cbxFitTypeChange(1);
    EXPECT_EQ(display().correlationCaption, "Correlation Coefficient");
    EXPECT_EQ(display().correlationText, "0");
}

TEST_F(QuorbitSwitches, PointButtonsFollowTheIncludeCell)
{
    pick("Mass");
    struct Case {
        int row;
        bool ignore, restore, remove;
    };
    // Row 3 reads "Yes" and still counts as included, and row 4 is ignored. Row 6 is past the five
    // points and row 0 is the title row, so no button is on for them.
    for (const Case& c : {Case{1, true, false, true}, Case{3, true, false, true}, Case{4, false, true, true},
             Case{6, false, false, false}, Case{0, false, false, false}}) {
        viewer_.StringGridCalibration0SelectCell(0, c.row);
        EXPECT_EQ(display().buttons.ignore, c.ignore) << c.row;
        EXPECT_EQ(display().buttons.restore, c.restore) << c.row;
        EXPECT_EQ(display().buttons.remove, c.remove) << c.row;
    }
}

TEST_F(QuorbitSwitches, IgnoreAndRestoreAPoint)
{
    pick("Mass");
    viewer_.StringGridCalibration0SelectCell(0, 3); // Include reads "Yes"
    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.btnIgnorePntClick(PointEdit::Ignore);
    EXPECT_EQ(dialogs_->texts(), QStringList{kQuestionPointEdit});
    EXPECT_EQ(cell(3, ColInclude), "no");
    EXPECT_FALSE(display().buttons.ignore);
    EXPECT_TRUE(display().buttons.restore);
    // Mass already ignores P4, so four points are drawn before and three after ignoring row 3.
    EXPECT_EQ(display().chart.points.size(), 3);

    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.btnIgnorePntClick(PointEdit::Restore);
    EXPECT_EQ(cell(3, ColInclude), "yes");
    EXPECT_EQ(display().chart.points.size(), 4);
}

TEST_F(QuorbitSwitches, DeleteMovesTheRowsBelowUp)
{
    pick("Mass");
    viewer_.StringGridCalibration0SelectCell(0, 3);
    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.btnIgnorePntClick(PointEdit::Delete);
    // Rows 4 and 5 move up into rows 3 and 4, leaving row 5 empty, and the selection returns to
    // row 1.
    EXPECT_EQ(cell(3, ColChannel), "4");
    EXPECT_EQ(cell(4, ColChannel), "5");
    EXPECT_TRUE(cell(5, ColChannel).isEmpty());
    EXPECT_TRUE(cell(12, ColChannel).isEmpty());
    EXPECT_EQ(display().currentRow, 1);
    EXPECT_TRUE(display().buttons.ignore);
    EXPECT_EQ(display().chart.points.size(), 3); // row 4 stays ignored
}

TEST_F(QuorbitSwitches, PointEditAnsweredNoChangesNothing)
{
    pick("Mass");
    viewer_.StringGridCalibration0SelectCell(0, 2);
    // A copy, so the checks below compare against the state before the three refused edits.
    const CalibrationDisplay before = display();
    for (PointEdit edit : {PointEdit::Ignore, PointEdit::Restore, PointEdit::Delete}) {
        dialogs_->answerNext(DialogAnswer::No);
        viewer_.btnIgnorePntClick(edit);
    }
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            EXPECT_EQ(cell(r, c), before.grid.cell(r, c));
    // An unchanged revision means the chart was not updated.
    EXPECT_EQ(display().chart.revision, before.chart.revision);
}

TEST_F(QuorbitSwitches, IgnoringDownToOnePointKeepsThePreviousFit)
{
    pick("Air");
    const QList<QPointF> line = display().chart.line;
    // Air has two points; ignoring one leaves a single point, so the earlier line and slope stay.
    viewer_.StringGridCalibration0SelectCell(0, 1);
    dialogs_->answerNext(DialogAnswer::Yes);
    viewer_.btnIgnorePntClick(PointEdit::Ignore);
    EXPECT_EQ(cell(1, ColInclude), "no");
    EXPECT_EQ(display().chart.line, line);
    EXPECT_EQ(display().slopeText, "   10.00000");
}

TEST(QuorbitMassConversion, FormatsFourDecimals)
{
    PointGrid grid;
    grid.fillRow(1, {"1", " 2.5 ", "0", "0", "yes"});
    grid.fillRow(2, {"2", "12345.67891", "0", "0", "yes"});
    grid.fillRow(3, {"", "7", "0", "0", "yes"}); // no channel: not converted
    // Nanograms to picograms multiplies by 1000: " 2.5 " is trimmed and read as 2.5, giving
    // 2500.0000 with four decimals.
    convertMasses(grid, MassConversion::NanogramToPicogram, usSettings());
    EXPECT_EQ(grid.cell(1, 1), "2500.0000");
    EXPECT_EQ(grid.cell(2, 1), "12345678.9100");
    EXPECT_EQ(grid.cell(3, 1), "7");
}
