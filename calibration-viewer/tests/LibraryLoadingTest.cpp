/*
 * Tests how CalibrationViewer starts from its arguments, finds and lists a library, and shows a
 * picked run. The covered cases are the three row layouts, unit groups, verdicts, malformed or
 * unreadable files, duplicate titles and a very large file. The fixture writes libraries into a
 * temporary folder that also serves as the program folder. Scripted dialogs record the beeps and
 * message texts, and the tests compare them with what a user would have seen.
 */
#include "CalibrationUnits.h"
#include "CalibrationViewer.h"
#include "TestLibraries.h"
#include "ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quorbit;
using quorbit::test::usSettings;
using quorbit::test::writeLibrary;

namespace {

// Unit texts with a micro sign and superscript digits, compared exactly with what the viewer
// offers.
const QString kMicrogramPerCubicMetre = QStringLiteral(u"\u00B5g m-\u00B3");
const QString kNanogramPerLitre = QStringLiteral(u"ng L-\u00B9");

class QuorbitLibrary : public ::testing::Test {
protected:
    // A viewer started with the arguments, its program folder being the
    // temporary folder, and shown.
    CalibrationViewer& start(const QStringList& arguments)
    {
        // Each start replaces the previous viewer, so one test can start several times. Beeps and
        // texts still collect in the shared dialogs until cleared.
        viewer_ = std::make_unique<CalibrationViewer>(usSettings());
        // The program folder is passed with a trailing slash, and LibraryPath is expected to equal
        // it exactly.
        viewer_->FormCreate(arguments, folder_.path() + u'/');
        viewer_->FormShow();
        return *viewer_;
    }

    QString library(const QStringList& lines, const QString& name = QStringLiteral("Test.lib"))
    {
        return writeLibrary(folder_, name, lines);
    }

    // Picks the run with the title in the history box.
    void pick(const QString& title)
    {
        // indexOf finds the first entry with the title. Runs that share a title must therefore be
        // picked by position, not with pick.
        const int index = int(viewer_->display().history.entries.indexOf(title));
        ASSERT_GE(index, 0) << title.toStdString();
        viewer_->cbxCalLibraryChange(index);
    }

    QStringList row(int r) const
    {
        QStringList cells;
        // A row is read over all kGridColumns cells, so cells the file left empty appear as empty
        // strings.
        for (int c = 0; c < kGridColumns; ++c)
            cells << viewer_->display().grid.cell(r, c);
        return cells;
    }

    // Members are destroyed in reverse order, so the viewer goes first, then the scripted dialogs,
    // then the temporary folder.
    QTemporaryDir folder_;
    platform::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<CalibrationViewer> viewer_;
};

} // namespace

TEST_F(QuorbitLibrary, CommandLineArguments)
{
    struct Case {
        QStringList arguments;
        QString instType;
        QString fileToOpen;
        int beeps;
    };
    // As the table expects, each "open" word costs one beep and changes nothing. The last
    // instrument and last file given win. An argument starting with a single slash becomes the
    // file. A relative path or one starting with two slashes is taken as the instrument type, and
    // no file is set.
    const QList<Case> cases{
        {{}, "itNone", "", 0},
        {{"open", "OPEN"}, "itNone", "", 2},
        {{"itVantor", "/data/Calibration.lib"}, "itVantor", "/data/Calibration.lib", 0},
        {{"/a.lib", "itOrvex", "/b.lib", "itLumet"}, "itLumet", "/b.lib", 0},
        {{"//server/share/Calibration.lib"}, "//server/share/Calibration.lib", "", 0},
        {{"itVantor", "Calibration/Calibration.lib"}, "Calibration/Calibration.lib", "", 0},
    };
    for (const Case& c : cases) {
        // Dialogs are cleared per case so the beep count belongs to that start alone.
        dialogs_->clear();
        CalibrationViewer& viewer = start(c.arguments);
        EXPECT_EQ(viewer.instType, c.instType) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(viewer.fileToOpen, c.fileToOpen) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(dialogs_->beeps(), c.beeps);
        EXPECT_TRUE(dialogs_->texts().isEmpty());
        EXPECT_EQ(viewer.LibraryPath, folder_.path() + u'/');
    }
}

TEST_F(QuorbitLibrary, DefaultLibraryBesideTheProgram)
{
    ASSERT_TRUE(QDir(folder_.path()).mkpath("Calibration"));
    // The file lists First, Second, Third. It sits under Calibration in the program folder, where
    // a start with no arguments looks for it.
    library({"[First]", "Unit=pg", "[Second]", "Unit=ng", "[Third]", "Unit=pg"}, "Calibration/Instrument1.lib");
    CalibrationViewer& viewer = start({});
    EXPECT_EQ(viewer.fileToOpen, folder_.filePath("Calibration/Instrument1.lib"));
    // The history lists runs newest first, the reverse of file order, with none selected.
    EXPECT_EQ(viewer.display().history.entries, (QStringList{"Third", "Second", "First"}));
    EXPECT_EQ(viewer.display().history.selected, -1);
    // nothing is loaded until a run is picked
    EXPECT_TRUE(viewer.display().grid.cell(1, 0).isEmpty());
    EXPECT_TRUE(viewer.display().chart.points.isEmpty());

    // a path on the command line wins over the default library
    const QString other = library({"[Other]"}, "Other.lib");
    EXPECT_EQ(start({"itVantor", other}).display().history.entries, QStringList{"Other"});
}

TEST_F(QuorbitLibrary, UnreadableLibrariesGiveAnEmptyList)
{
    QFile binary(folder_.filePath("Binary.lib"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    QByteArray bytes(64 * 1024, '\0');
    // A fixed seed makes the 64 KiB of random bytes the same on every run.
    QRandomGenerator generator(42);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    binary.write(bytes);
    binary.close();

    EXPECT_TRUE(start({folder_.filePath("Missing.lib")}).display().history.entries.isEmpty());
    EXPECT_TRUE(start({library({}, "Empty.lib")}).display().history.entries.isEmpty());
    // A folder, a missing file and an empty file all give an empty history and no message.
    EXPECT_TRUE(start({folder_.path()}).display().history.entries.isEmpty()); // a folder, not a file
    // random bytes may hold bracketed lines; every one of them loads without failing
    CalibrationViewer& viewer = start({binary.fileName()});
    for (int i = 0; i < viewer.display().history.entries.size(); ++i)
        viewer.cbxCalLibraryChange(i);
    // Random bytes can form bracketed titles. Picking them may raise the illegal-data message, but
    // no other text.
    for (const QString& text : dialogs_->texts())
        EXPECT_EQ(text, kIllegalCalibrationData);
}

TEST_F(QuorbitLibrary, CurrentLayoutRun)
{
    const QString path = library({
        "[Run 1]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Reslope%=10",
        "Passed=1",
        "Index=7",
        "P1=A,1,10,55,yes,,,25.1,1.0,\"01/02/2024 10:00\"",
        "P2=B,2,20,60,no,1.5,0.1,25.2,1.0,\"01/02/2024 10:05\"",
        "P3=C,3,30,65,Yes,,,25.3,1.0,\"01/02/2024 10:10\"",
    });
    CalibrationViewer& viewer = start({"itNone", path});
    // The run's unit pg belongs to the mass group. Its box lists ng m-³ and µg m-³ with the first
    // selected, and the instrument becomes itVantor.
    pick("Run 1");
    const CalibrationDisplay& d = viewer.display();
    EXPECT_EQ(d.unitBox.entries, (QStringList{QStringLiteral(u"ng m-\u00B3"), kMicrogramPerCubicMetre}));
    EXPECT_EQ(d.unitBox.selected, 0);
    EXPECT_EQ(viewer.CalUnit, "pg");
    EXPECT_EQ(viewer.instType, "itVantor");
    EXPECT_EQ(d.modeBox.text(), "Height");
    EXPECT_EQ(d.fitBox.text(), "Least Squares");
    EXPECT_EQ(viewer.measureMode, "Height");
    EXPECT_EQ(viewer.fitType, "Least Squares");
    EXPECT_EQ(d.verdict, Verdict::Passed);
    EXPECT_EQ(d.indexText, "7");
    EXPECT_EQ(d.grid.cell(0, 1), "Mass");
    EXPECT_EQ(d.chart.bottomAxisTitle, "Mass");
    EXPECT_EQ(d.correlationCaption, "Correlation Coefficient");
    EXPECT_EQ(d.slopeText, "   10.00000");
    EXPECT_EQ(d.interceptText, "    0.00000");
    EXPECT_EQ(d.correlationText, "    1.00000");
    EXPECT_EQ(d.reslopeText, "      10.00");
    // Residual cells that were empty in the file are filled by the fit with 0.00000, because the
    // points lie exactly on y = 10x.
    EXPECT_EQ(
        row(1), (QStringList{"A", "1", "10", "55", "yes", "0.00000", "0.00000", "25.1", "1.0", "01/02/2024 10:00"}));
    // the ignored row keeps what the file holds; empty fields are single blanks
    EXPECT_EQ(row(2), (QStringList{"B", "2", "20", "60", "no", "1.5", "0.1", "25.2", "1.0", "01/02/2024 10:05"}));
    // Included matches "Yes" as well as "yes", so row 3 is charted and gets residuals.
    EXPECT_EQ(row(3)[4], "Yes");
    EXPECT_EQ(row(3)[5], "0.00000");
    EXPECT_TRUE(row(4)[0].isEmpty());
    EXPECT_EQ(d.chart.points, (QList<QPointF>{{1, 10}, {3, 30}}));
    EXPECT_EQ(d.chart.line, (QList<QPointF>{{0, 0}, {3, 30}}));
    ASSERT_EQ(d.chart.reslope.size(), 2);
    // A reslope of 10 percent lifts the line's end at (3, 30) to 33.
    EXPECT_DOUBLE_EQ(d.chart.reslope[1].y(), 33);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(QuorbitLibrary, OldLayoutMovesFieldsRightUntilFitType)
{
    const QString path = library({
        "[Old]",
        "Unit=pg",
        "P1=A,1,10,yes,r1,c1,25,1.0,\"01/02/2024 10:00\"",
        "P2=B,2,20,yes,r2,c2,26,1.0,\"01/02/2024 10:05\",extra",
        "[Old with fit]",
        "Unit=pg",
        "P1=A,1,10,yes,r1,c1,25,1.0,\"01/02/2024 10:00\"",
        "FitType=Equal Weight Slope Average",
        "P2=B,2,20,77,yes,r2,c2,26,1.0,\"01/02/2024 10:05\"",
    });
    CalibrationViewer& viewer = start({path});
    pick("Old");
    // The old layout has no area column. Fields from the fourth on shift one place right, and the
    // empty area cell shows 0.000. With no Mode or FitType keys, Height and Least Squares are
    // shown.
    EXPECT_EQ(
        row(1), (QStringList{"A", "1", "10", "0.000", "yes", "0.00000", "0.00000", "25", "1.0", "01/02/2024 10:00"}));
    // a tenth field is overwritten by the move
    EXPECT_EQ(row(2)[9], "01/02/2024 10:05");
    EXPECT_EQ(viewer.display().modeBox.text(), "Height");
    EXPECT_EQ(viewer.display().fitBox.text(), "Least Squares");

    // Rows before the FitType key are read as old layout. P2 comes after it and is read as the
    // current layout, so its 77 stays the area.
    pick("Old with fit");
    EXPECT_EQ(row(1)[3], "0.000");
    EXPECT_EQ(row(1)[4], "yes");
    EXPECT_EQ(
        row(2), (QStringList{"B", "2", "20", "77", "yes", "0.00000", "0.00000", "26", "1.0", "01/02/2024 10:05"}));
    EXPECT_EQ(viewer.display().modeBox.text(), "Height");
    EXPECT_EQ(viewer.display().fitBox.text(), "Equal Weight Slope Average");
}

TEST_F(QuorbitLibrary, IntermediateLayoutKeepsRowsAndFitsByLeastSquares)
{
    const QString path = library({
        "[Intermediate]",
        "Unit=pg",
        "Mode=AREA",
        "P1=A,1,10,100,yes",
        "P2=B,2,20,200,yes",
    });
    CalibrationViewer& viewer = start({path});
    pick("Intermediate");
    EXPECT_EQ(row(1)[3], "100");
    // Mode=AREA in capitals is shown as Area. With no FitType key, Least Squares is used.
    EXPECT_EQ(viewer.display().modeBox.text(), "Area");
    EXPECT_EQ(viewer.display().fitBox.text(), "Least Squares");
    // The fit uses the area column: (200 − 100) / (2 − 1) = 100.
    EXPECT_EQ(viewer.display().slopeText, "  100.00000");
}

TEST_F(QuorbitLibrary, SamplesLoadInEveryLayout)
{
    struct Case {
        const char* file;
        const char* run;
        QString mode;
        QString fit;
        QString areaOfRow1;
    };
    // One sample library per layout. The old layout's row 1 shows 0.000 for the area it never had.
    const QList<Case> cases{
        {"Instrument1.lib", "Calibration 4 - 25/03/2024 14:20", "Height", "Quadratic", "813.414"},
        {"Intermediate.lib", "Run A - 05/02/2024 11:30", "Area", "Least Squares", "114.209"},
        {"OldLayout.lib", "Old run 1 - 10/01/2023 08:00", "Height", "Least Squares", "0.000"},
    };
    for (const Case& c : cases) {
        CalibrationViewer& viewer = start({"itNone", test::samplePath(c.file)});
        pick(c.run);
        EXPECT_EQ(viewer.display().modeBox.text(), c.mode) << c.file;
        EXPECT_EQ(viewer.display().fitBox.text(), c.fit) << c.file;
        EXPECT_EQ(row(1)[3], c.areaOfRow1) << c.file;
        EXPECT_FALSE(viewer.display().chart.line.isEmpty()) << c.file;
    }
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(QuorbitLibrary, OnlyTwelvePointsFitTheGrid)
{
    CalibrationViewer& viewer = start({test::samplePath("EdgeCases.lib")});
    pick("Fourteen points");
    // The run holds fourteen points but the grid ends at row 12, so points 13 and 14 are neither
    // shown nor charted.
    EXPECT_EQ(row(12)[0], "12");
    EXPECT_EQ(viewer.display().chart.points.size(), 12);
    EXPECT_EQ(viewer.display().grid.lastChannelRow(), 12);
}

TEST_F(QuorbitLibrary, UnparsablePointIsReported)
{
    CalibrationViewer& viewer = start({test::samplePath("EdgeCases.lib")});
    pick("Unparsable point");
    // The unparsable concentration shows as a single blank. The run raises the illegal-data
    // message once and leaves the chart and slope empty.
    EXPECT_EQ(row(3)[1], " ");
    EXPECT_EQ(dialogs_->texts(), QStringList{kIllegalCalibrationData});
    EXPECT_TRUE(viewer.display().chart.points.isEmpty());
    EXPECT_TRUE(viewer.display().chart.line.isEmpty());
    EXPECT_TRUE(viewer.display().slopeText.isEmpty());
}

TEST_F(QuorbitLibrary, UnitsSetTheirGroupAndInstrument)
{
    struct Case {
        QString unit;
        QStringList entries;
        int selected;
        QString instType;
        QString title;
    };
    const QStringList liquid{QStringLiteral(u"\u00B5g L-\u00B9"), QStringLiteral(u"mg L-\u00B9"), kNanogramPerLitre};
    const QStringList air{kMicrogramPerCubicMetre, QStringLiteral(u"mg m-\u00B3")};
    const QStringList mass{QStringLiteral(u"ng m-\u00B3"), kMicrogramPerCubicMetre};
    const QList<Case> cases{
        {"pg", mass, 0, "itVantor", "Mass"},
        {"ng", mass, 1, "itVantor", "Mass"},
        {kMicrogramPerCubicMetre, air, 0, "itOrvex", "Conc."},
        {QStringLiteral(u"mg m-\u00B3"), air, 1, "itOrvex", "Conc."},
        {liquid[0], liquid, 0, "itLumet", "Conc."},
        {liquid[1], liquid, 1, "itLumet", "Conc."},
        {kNanogramPerLitre, liquid, 2, "itLumet", "Conc."},
    };
    // the sample holds one run for each unit, in the table's order
    CalibrationViewer& viewer = start({test::samplePath("AllUnits.lib")});
    // The sample must hold exactly one run per table case.
    ASSERT_EQ(viewer.display().history.entries.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The history is newest first, so entry size − 1 − i is the i-th run in the file.
        viewer.cbxCalLibraryChange(int(cases.size()) - 1 - i);
        EXPECT_EQ(viewer.CalUnit, c.unit);
        EXPECT_EQ(viewer.display().unitBox.entries, c.entries) << c.unit.toStdString();
        EXPECT_EQ(viewer.display().unitBox.selected, c.selected) << c.unit.toStdString();
        EXPECT_EQ(viewer.instType, c.instType);
        EXPECT_EQ(viewer.display().grid.cell(0, 1), c.title);
        EXPECT_EQ(viewer.display().chart.bottomAxisTitle, c.title == "Mass" ? "Mass" : "Concentration");
        // lastUnitIndex follows the run's place in the combined unit table, which here is its case
        // number.
        EXPECT_EQ(viewer.lastUnitIndex, i);
    }
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(QuorbitLibrary, Utf8AndLatin1LibrariesShowTheSameUnits)
{
    const QStringList lines{QStringLiteral(u"[L\u00F6sung 3 \u00B5g]"), QStringLiteral(u"Unit=\u00B5g L-\u00B9"),
        "Mode=Height", "FitType=Least Squares", QStringLiteral(u"P1=A,1,10,0,yes,,,21,\u00B5l"), "P2=B,2,20,0,yes"};
    const QString latin1 = library(lines, "Latin1.lib");
    const QString utf8 = folder_.filePath("Utf8.lib");
    {
        QFile file(utf8);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The same lines are written as UTF-8 with CRLF endings, next to the file written by
        // writeLibrary.
        file.write((lines.join("\r\n") + "\r\n").toUtf8());
    }
    for (const QString& path : {latin1, utf8}) {
        SCOPED_TRACE(path.toStdString());
        // started as the mass instrument, whose default unit a misread unit would take
        CalibrationViewer& viewer = start({"itVantor", path});
        ASSERT_EQ(viewer.display().history.entries, QStringList{QStringLiteral(u"L\u00F6sung 3 \u00B5g")});
        viewer.cbxCalLibraryChange(0);
        EXPECT_EQ(viewer.CalUnit, QStringLiteral(u"\u00B5g L-\u00B9"));
        EXPECT_EQ(viewer.display().unitBox.text(), QStringLiteral(u"\u00B5g L-\u00B9"));
        EXPECT_EQ(viewer.instType, "itLumet");
        EXPECT_EQ(viewer.display().grid.cell(0, 1), "Conc.");
        // The micro sign inside a point's ninth field must decode as well as the unit line.
        EXPECT_EQ(viewer.display().grid.cell(1, 8), QStringLiteral(u"\u00B5l"));
        EXPECT_EQ(viewer.display().slopeText, "   10.00000");
    }
}

TEST_F(QuorbitLibrary, UnknownUnitTakesTheInstrumentsDefault)
{
    const QString path = library({"[Unknown]", "Unit=ppm", "P1=A,1,10,0,yes", "P2=B,2,20,0,yes", "[Air]",
        QStringLiteral(u"Unit=mg m-\u00B3"), "[Lower case]", "Unit=PG", "[No unit]", "P1=A,1,10,0,yes"});
    CalibrationViewer& vantor = start({"itVantor", path});
    pick("Unknown");
    // A unit outside every group, ppm, takes the current instrument's default: pg for itVantor.
    EXPECT_EQ(vantor.CalUnit, "pg");
    EXPECT_EQ(vantor.display().grid.cell(0, 1), "Mass");

    CalibrationViewer& viewer = start({"itNone", path});
    pick("Unknown");
    // With no instrument, an unknown unit takes the liquid default µg L-¹ and switches the
    // instrument to itLumet.
    EXPECT_EQ(viewer.CalUnit, QStringLiteral(u"\u00B5g L-\u00B9"));
    EXPECT_EQ(viewer.instType, "itLumet");
    pick("Air");
    EXPECT_EQ(viewer.instType, "itOrvex");
    // after a run of the air instrument an unknown unit takes that group's default
    pick("Unknown");
    EXPECT_EQ(viewer.CalUnit, kMicrogramPerCubicMetre);
    // unit texts must match exactly
    pick("Lower case");
    // PG does not match pg, so it is treated as unknown and keeps the air default.
    EXPECT_EQ(viewer.CalUnit, kMicrogramPerCubicMetre);
    // a run without a unit leaves unit and instrument as they were
    pick("No unit");
    EXPECT_EQ(viewer.CalUnit, kMicrogramPerCubicMetre);
    EXPECT_EQ(viewer.instType, "itOrvex");
}

TEST_F(QuorbitLibrary, UnknownFitShowsTheTrendUntilAFitDrawsItsLine)
{
    CalibrationViewer& viewer = start({test::samplePath("EdgeCases.lib")});
    pick("Unknown fit type");
    const CalibrationDisplay& d = viewer.display();
    // The unknown fit type selects nothing in the fit box. The slope shows zeros and the
    // correlation box stays cleared.
    EXPECT_EQ(d.fitBox.selected, -1);
    EXPECT_EQ(d.slopeText, "    0.00000");
    EXPECT_TRUE(d.correlationText.isEmpty()); // the box keeps its (cleared) text
    // the line series still shows the linear trend of the points
    ASSERT_EQ(d.chart.line.size(), 2);
    EXPECT_EQ(d.chart.line[0].x(), 1);
    EXPECT_EQ(d.chart.line[1].x(), 10);
    // The line is a linear trend across the charted points, from concentration 1 to 10, ending
    // near 1501.
    EXPECT_NEAR(d.chart.line[1].y(), 1501, 30);

    pick("Fourteen points");
    pick("Unknown fit type");
    // After a run with a known fit, the trend is no longer drawn for the unknown fit type, so that
    // line depends on what was shown before.
    EXPECT_TRUE(viewer.display().chart.line.isEmpty());
}

TEST_F(QuorbitLibrary, Verdict)
{
    const QString path = library({"[Yes]", "Passed=1", "[No]", "Passed=0", "[Other]", "Passed=2", "[None]", "Unit=pg",
        "[Yes again]", "Passed=1"});
    CalibrationViewer& viewer = start({path});
    pick("Yes");
    EXPECT_EQ(viewer.display().verdict, Verdict::Passed);
    pick("No");
    EXPECT_EQ(viewer.display().verdict, Verdict::Failed);
    // Passed=2 is neither 1 nor 0 and leaves the verdict from the previous run, Failed.
    pick("Other"); // keeps what the previous run left
    EXPECT_EQ(viewer.display().verdict, Verdict::Failed);
    pick("None");
    // A run with no Passed key shows Unknown, and with no Index key the index shows "----".
    EXPECT_EQ(viewer.display().verdict, Verdict::Unknown);
    EXPECT_EQ(verdictText(Verdict::Unknown), "----");
    EXPECT_EQ(verdictText(Verdict::Passed), "YES");
    EXPECT_EQ(verdictText(Verdict::Failed), "NO");
    EXPECT_EQ(viewer.display().indexText, "----");
}

TEST_F(QuorbitLibrary, PickingTheSameRunTwiceShowsTheSame)
{
    CalibrationViewer& viewer = start({test::samplePath("Instrument1.lib")});
    // The snapshot covers every box text, every grid cell and the size of each chart series.
    auto snapshot = [&] {
        const CalibrationDisplay& d = viewer.display();
        QStringList s{d.slopeText, d.interceptText, d.correlationText, d.reslopeText, d.unitBox.text(),
            d.modeBox.text(), d.fitBox.text(), verdictText(d.verdict), d.indexText, d.correlationCaption};
        for (int r = 0; r < kGridRows; ++r)
            s << row(r);
        s << QString::number(d.chart.points.size()) << QString::number(d.chart.line.size())
          << QString::number(d.chart.reslope.size());
        return s;
    };
    viewer.cbxCalLibraryChange(1);
    const QStringList first = snapshot();
    viewer.cbxCalLibraryChange(1);
    EXPECT_EQ(snapshot(), first);
    viewer.cbxCalLibraryChange(0);
    // Picking another run and coming back must give the same display again, so nothing from run 0
    // leaks into run 1.
    viewer.cbxCalLibraryChange(1);
    EXPECT_EQ(snapshot(), first);
}

TEST_F(QuorbitLibrary, RunsWithTheSameTitleArePickedByPosition)
{
    const QString path = library({
        "[Daily]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Index=old",
        "P1=1,1,10,0,yes",
        "P2=2,2,20,0,yes",
        "[Other]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Index=other",
        "P1=1,1,30,0,yes",
        "P2=2,2,60,0,yes",
        "  [daily]  ",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Index=new",
        "P1=1,1,40,0,yes",
        "P2=2,2,80,0,yes",
    });
    CalibrationViewer& viewer = start({path});
    // The third title is written as "  [daily]  " and is listed trimmed as "daily". Runs that
    // share a title are told apart by their position.
    ASSERT_EQ(viewer.display().history.entries, (QStringList{"daily", "Other", "Daily"}));
    viewer.cbxCalLibraryChange(0); // the newer run, listed first
    EXPECT_EQ(viewer.display().indexText, "new");
    EXPECT_EQ(viewer.display().slopeText, "   40.00000");
    viewer.cbxCalLibraryChange(2);
    EXPECT_EQ(viewer.display().indexText, "old");
    EXPECT_EQ(viewer.display().slopeText, "   10.00000");

    // the file changed since it was listed: a title no longer at its place
    // is looked up by name
    library({"[Daily]", "Unit=pg", "Index=rewritten", "P1=1,1,10,0,yes", "P2=2,2,20,0,yes"});
    viewer.cbxCalLibraryChange(0);
    EXPECT_EQ(viewer.display().indexText, "rewritten");
}

TEST_F(QuorbitLibrary, MalformedSectionsAndRows)
{
    const QString path = library({
        "[No keys]",
        "[Bad lines]",
        "this line has no equals sign",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "P1=A,1,10,0,yes",
        "=no key",
        "P2=B,2,20,0,yes,,,,,,,too,many,fields",
        "P3=C,3",
        "[Short row]",
        "Mode=Height",
        "FitType=Least Squares",
        "P1=A,1,10,0,yes",
        "P2=B,2,20,0,yes",
        "P3=D",
        "P4=E,5,70,0,yes",
        "[Duplicate keys]",
        "Mode=Height",
        "FitType=Least Squares",
        "Point=A,1,10,0,yes",
        "Point=B,2,20,0,yes",
    });
    CalibrationViewer& viewer = start({path});
    pick("No keys");
    // A run with no keys shows the default mode and fit, computes no fit and raises no message.
    EXPECT_EQ(viewer.display().modeBox.text(), "Height");
    EXPECT_EQ(viewer.display().fitBox.text(), "Least Squares");
    EXPECT_TRUE(viewer.display().slopeText.isEmpty());
    EXPECT_TRUE(dialogs_->texts().isEmpty());

    // fields beyond the tenth are dropped; a row with too few fields cannot be fitted
    pick("Bad lines");
    EXPECT_EQ(row(1)[0], "A");
    // Empty fields that are present show as single blanks. Fields past the tenth are dropped.
    EXPECT_EQ(row(2), (QStringList{"B", "2", "20", "0", "yes", " ", " ", " ", " ", " "}));
    // Fields a short row lacks stay empty strings. The row cannot be fitted, which raises the
    // illegal-data message once.
    EXPECT_EQ(row(3), (QStringList{"C", "3", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(dialogs_->texts(), QStringList{kIllegalCalibrationData});

    // a row without a concentration ends the points of the fit
    dialogs_->clear();
    pick("Short row");
    EXPECT_EQ(row(3)[0], "D");
    EXPECT_EQ(row(4)[0], "E");
    // P3 has no concentration and ends the fit's points, so only rows 1 and 2 are fitted, with no
    // message, although row 4 is still shown.
    EXPECT_EQ(viewer.display().slopeText, "   10.00000");
    EXPECT_EQ(viewer.display().chart.points.size(), 2);
    EXPECT_TRUE(dialogs_->texts().isEmpty());

    // each point key gives its own row, whatever its name
    pick("Duplicate keys");
    EXPECT_EQ(row(1)[0], "A");
    // Key names do not matter: each key that holds a point, even a repeated one, fills the next
    // row.
    EXPECT_EQ(row(2)[0], "B");
    EXPECT_EQ(viewer.display().slopeText, "   10.00000");
}

TEST_F(QuorbitLibrary, RunsWhosePointsCannotBeReadShowAsTooFewPoints)
{
    // Each run has rows that look included by their channel cell but fewer
    // than two points the fit can read: the run shows its rows and no fit, as
    // a run with fewer than two points does. Blank fields are there but do
    // not parse.
    const QString path = library({
        "[Cut short]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Point1=1",
        "Point2=2,2,20,1,yes",
        "Point3=3,3,30,1,yes",
        "[Empty fields]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Point1=,,,,yes",
        "Point2=,,,,yes",
        "[Open quote]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Point1=\"1,1,10,0,yes",
        "Point2=2,2,20,1,yes",
        "Point3=3,3,30,1,yes",
        "[Good]",
        "Unit=pg",
        "Mode=Height",
        "FitType=Least Squares",
        "Point1=1,1,10,0,yes",
        "Point2=2,2,20,0,yes",
    });
    CalibrationViewer& viewer = start({path});
    const QList<std::pair<const char*, QStringList>> cases{
        {"Cut short", {}}, {"Empty fields", {kIllegalCalibrationData}}, {"Open quote", {}}};
    for (const auto& [title, notices] : cases) {
        SCOPED_TRACE(title);
        // Picking the good run first puts a slope on screen, so a stale value would show if the
        // failing run did not clear it.
        pick("Good");
        ASSERT_EQ(viewer.display().slopeText, "   10.00000");
        dialogs_->clear();
        pick(title);
        EXPECT_FALSE(row(1)[0].isEmpty());
        EXPECT_TRUE(viewer.display().chart.points.isEmpty());
        EXPECT_TRUE(viewer.display().chart.line.isEmpty());
        EXPECT_TRUE(viewer.display().slopeText.isEmpty());
        EXPECT_EQ(dialogs_->texts(), notices);
    }
}

TEST_F(QuorbitLibrary, FiftyMegabyteLibrary)
{
    const QString path = folder_.filePath("Large.lib");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray run;
        for (int i = 0; i < 8; ++i)
            run += "P" + QByteArray::number(i) + "=" + QByteArray::number(i) + "," + QByteArray::number(i + 1) + ","
                + QByteArray::number(10 * (i + 1)) + ",0,yes,,,25,1.0,\"01/02/2024 10:00\"\r\n";
        int sections = 0;
        // Blocks of 1000 runs are added until the file reaches 50 MiB, well over 100000 runs.
        while (file.size() < 50 * 1024 * 1024) {
            QByteArray block;
            for (int i = 0; i < 1000; ++i, ++sections)
                block += "[Run " + QByteArray::number(sections) + "]\r\nUnit=pg\r\nMode=Height\r\nFitType=Quadratic\r\n"
                    + run;
            file.write(block);
        }
    }
    CalibrationViewer& viewer = start({path});
    const QStringList& runs = viewer.display().history.entries;
    ASSERT_GT(runs.size(), 100000);
    // The newest-first history puts the first run written, "Run 0", last.
    EXPECT_EQ(runs.back(), "Run 0");
    viewer.cbxCalLibraryChange(0);
    EXPECT_EQ(viewer.display().slopeText, "   10.00000");
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}
