/*
 * Tests that drive the calibration viewer window through its own widgets, as a user would. Each
 * fixture test writes or copies a library file into a temporary folder, starts the window with
 * command-line arguments that point at it, picks runs in the history box, and then checks the
 * value boxes, grid cells, chart series and dialog texts. Every dialog goes through the fixture's
 * scripted dialog service: a test queues an answer with answerNext before the action that asks,
 * and reads the recorded texts afterwards. Later tests check where point labels are placed, how
 * wide the value boxes grow, curve thinning and memory use on a huge library.
 */
#include "CalibrationChartView.h"
#include "InformationQuestion.h"
#include "PointLabels.h"
#include "MainQuorbiter.h"
#include "ReportPreview.h"
#include "RptCalibration.h"
#include "TestLibraries.h"
#include "core/ProcessMemory.h"
#include "ui/DialogService.h"

#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorbit;
using platform::DialogAnswer;
using quorbit::test::usSettings;
using quorbit::test::writeLibrary;

namespace {

// Fixture for the window tests: each test gets a fresh temporary folder for its library files and
// a scripted dialog service that records every dialog and answers questions from a queue.
class QuorbitWindow : public ::testing::Test {
protected:
    std::unique_ptr<TfrmQuorbiter> start(const QStringList& arguments)
    {
        // The temporary folder, with a trailing slash, is the window's program folder;
        // DefaultLibraryIsFoundInTheProgramFolder puts its Calibration subfolder there. Showing
        // the window and processing events lets pending layout run before a test reads geometry.
        auto window = std::make_unique<TfrmQuorbiter>(arguments, folder_.path() + u'/', usSettings());
        window->show();
        QApplication::processEvents();
        return window;
    }

    // The labels of the chart's points.
    static PointLabels* pointLabels(QChart* chart)
    {
        // Takes the first PointLabels item among the chart's child graphics items; callers ASSERT
        // on the null returned when there is none.
        for (QGraphicsItem* item : chart->childItems())
            if (auto* found = dynamic_cast<PointLabels*>(item))
                return found;
        return nullptr;
    }

    // Picks a history entry as the user would.
    static void pick(TfrmQuorbiter& window, const QString& title)
    {
        // findText needs the exact title and gives -1 for an unknown one; a failed ASSERT here
        // leaves only this helper, so the caller goes on with no run picked.
        const int index = window.cbxCalLibrary->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        choose(window.cbxCalLibrary, index);
    }

    static void choose(QComboBox* box, int index)
    {
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // it is emitted here to make the window react as it would to a click; processEvents then
        // lets any queued work run.
        box->setCurrentIndex(index);
        emit box->activated(index);
        QApplication::processEvents();
    }

    static QString cell(const TfrmQuorbiter& window, int row, int column)
    {
        // Row 0 stands for the header, so data rows count from 1: cell(window, 1, 0) is the first
        // data row, table row 0.
        if (row == 0)
            return window.StringGridCalibration0->horizontalHeaderItem(column)->text();
        return window.StringGridCalibration0->item(row - 1, column)->text();
    }

    static void selectRow(TfrmQuorbiter& window, int row)
    {
        // Uses the same 1-based rows as cell, so selectRow(window, 4) makes table row 3 current.
        window.StringGridCalibration0->setCurrentCell(row - 1, 0);
        QApplication::processEvents();
    }

    static QList<QPointF> linePoints(const TfrmQuorbiter& window)
    {
        // The chart's first series is taken as the fitted line; if it is not a line series, the
        // list is empty.
        const auto* line = qobject_cast<QLineSeries*>(window.ChartCalHistory->chart()->series().at(0));
        return line ? line->points() : QList<QPointF>{};
    }

    QString library()
    {
        // In the mass run the used points lie on signal = 10 × mass (15/1.5, 30/3, 45/4.5,
        // 75/7.5), which gives slope 10, intercept 0 and coefficient 1. The fourth point, at 70
        // where the line gives 60, is marked no and stays out of the fit. The older run's areas 2,
        // 8 and 18 over 1, 2 and 3 are 2x².
        return writeLibrary(folder_, "Window.lib",
            {
                "[Older run]",
                QStringLiteral(u"Unit=\u00B5g L-\u00B9"),
                "Mode=Area",
                "FitType=Quadratic",
                "Passed=0",
                "P1=1,1,1,2,yes",
                "P2=2,2,4,8,yes",
                "P3=3,3,9,18,yes",
                "[Mass run]",
                "Unit=pg",
                "Mode=Height",
                "FitType=Least Squares",
                "Reslope%=10",
                "Passed=1",
                "Index=42",
                "P1=1,1.5,15,100,yes,,,25.1,1.0,\"01/02/2024 10:00\"",
                "P2=2,3,30,200,yes,,,25.2,1.0,\"01/02/2024 10:05\"",
                "P3=3,4.5,45,300,yes,,,25.3,1.0,\"01/02/2024 10:10\"",
                "P4=4,6,70,400,no,,,25.4,1.0,\"01/02/2024 10:15\"",
                "P5=5,7.5,75,500,yes,,,25.5,1.0,\"01/02/2024 10:20\"",
            });
    }

    // Each test starts with an empty folder for the libraries it writes.
    QTemporaryDir folder_;
    // Records each dialog's text and kind, and answers questions in the order answerNext queued
    // them.
    platform::ScopedScriptedDialogs dialogs_;
};

} // namespace

// Before any run is picked, the history lists every run but none is current, so the fields show
// "----" and the point buttons stay disabled.
TEST_F(QuorbitWindow, StartsWithTheRunsListedAndNothingLoaded)
{
    auto window = start({"itVantor", test::samplePath("Instrument1.lib")});
    EXPECT_EQ(window->windowTitle(), "Calibration Viewer");
    EXPECT_EQ(window->size(), QSize(631, 530));
    ASSERT_EQ(window->cbxCalLibrary->count(), 5);
    EXPECT_EQ(window->cbxCalLibrary->itemText(0), "Calibration 5 - 02/04/2024 09:03");
    EXPECT_EQ(window->cbxCalLibrary->itemText(4), "Calibration 1 - 04/03/2024 09:12");
    EXPECT_EQ(window->cbxCalLibrary->currentIndex(), -1);
    EXPECT_EQ(cell(*window, 0, 1), "Mass");
    EXPECT_TRUE(cell(*window, 1, 0).isEmpty());
    EXPECT_EQ(window->lblPassed->text(), "----");
    EXPECT_EQ(window->lblCalIndex->text(), "----");
    EXPECT_FALSE(window->btnIgnorePnt->isEnabled());
    EXPECT_FALSE(window->btnRestorePnt->isEnabled());
    EXPECT_FALSE(window->btnDeletePnt->isEnabled());
    EXPECT_EQ(window->ChartCalHistory->chart()->title(), "METHOD CALIBRATION");
    EXPECT_EQ(window->btnCalPrint->toolTip(), "Print calibration");
    // Every button has a name a screen reader can say, the picture-only print button too.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty())
            << button->objectName().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->btnCalPrint)->text(QAccessible::Name), "Print calibration");
    EXPECT_EQ(window->Label2->text(), "Measument Mode");
}

TEST_F(QuorbitWindow, SampleRunsShowTheirFits)
{
    auto window = start({"itVantor", test::samplePath("Instrument1.lib")});

    // A quadratic run: these digits come from single-precision values and
    // extended sums; double arithmetic would give 151.62091 and -1.21762.
    pick(*window, "Calibration 4 - 25/03/2024 14:20");
    EXPECT_EQ(window->edtCalibrationSlope->text(), "  151.62096");
    EXPECT_EQ(window->edtCalibrationYIntercept->text(), "   -1.21788");
    EXPECT_EQ(window->Label8->text(), "Curvature");
    EXPECT_EQ(window->edtCalibrationCC->text(), "    0.71466");
    EXPECT_EQ(window->edtReslopePC->text(), "      10.00");
    EXPECT_EQ(window->lblCalIndex->text(), "4");
    EXPECT_EQ(cell(*window, 1, 1), "1.0000");
    EXPECT_EQ(cell(*window, 1, 2), "154.048");
    EXPECT_EQ(cell(*window, 1, 5), "2.40397");
    EXPECT_EQ(cell(*window, 1, 6), "0.02404");
    EXPECT_EQ(cell(*window, 6, 5), "9.32021");
    EXPECT_EQ(cell(*window, 6, 6), "1.86404");

    pick(*window, "Calibration 1 - 04/03/2024 09:12");
    EXPECT_EQ(window->edtCalibrationSlope->text(), "  151.11476");
    EXPECT_EQ(window->edtCalibrationYIntercept->text(), "    4.91701");
    EXPECT_EQ(window->Label8->text(), "Correlation Coefficient");
    EXPECT_EQ(window->edtCalibrationCC->text(), "    1.00000");
    EXPECT_EQ(window->edtReslopePC->text(), "0"); // a reslope of 0 is shown as the file holds it
    EXPECT_EQ(cell(*window, 1, 5), "-1.92355");
    EXPECT_EQ(cell(*window, 5, 6), "-0.00301");
    EXPECT_TRUE(cell(*window, 6, 0).isEmpty());

    pick(*window, "Calibration 2 - 11/03/2024 10:40");
    EXPECT_EQ(window->cbxMeasureMode->currentText(), "Area");
    EXPECT_EQ(window->edtCalibrationSlope->text(), "  796.49084");
    EXPECT_EQ(window->edtCalibrationCC->text(), "0");
    EXPECT_EQ(cell(*window, 6, 5), "0.46820");
    // Loading the sample runs shows no dialog at all.
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(QuorbitWindow, PickingARunFillsBoxesGridAndChart)
{
    auto window = start({"itNone", library()});
    pick(*window, "Mass run");

    // These follow from the fit of the four used points on signal = 10 × mass.
    EXPECT_EQ(window->edtCalibrationSlope->text(), "   10.00000");
    EXPECT_EQ(window->edtCalibrationYIntercept->text(), "    0.00000");
    EXPECT_EQ(window->edtCalibrationCC->text(), "    1.00000");
    EXPECT_EQ(window->edtReslopePC->text(), "      10.00");
    EXPECT_EQ(window->Label8->text(), "Correlation Coefficient");
    EXPECT_EQ(window->cbxFitType->currentText(), "Least Squares");
    EXPECT_EQ(window->cbxMeasureMode->currentText(), "Height");
    EXPECT_EQ(window->cbxCalUnit->currentText(), QStringLiteral(u"ng m-\u00B3"));
    EXPECT_EQ(window->lblPassed->text(), "YES");
    EXPECT_TRUE(window->lblPassed->styleSheet().contains("rgb(0, 255, 0)"));
    EXPECT_EQ(window->lblCalIndex->text(), "42");

    EXPECT_EQ(cell(*window, 0, 1), "Mass");
    EXPECT_EQ(cell(*window, 1, 0), "1");
    EXPECT_EQ(cell(*window, 1, 1), "1.5");
    EXPECT_EQ(cell(*window, 1, 5), "0.00000");
    EXPECT_EQ(cell(*window, 1, 6), "0.00000");
    EXPECT_EQ(cell(*window, 1, 9), "01/02/2024 10:00");
    EXPECT_EQ(cell(*window, 4, 4), "no");
    EXPECT_EQ(cell(*window, 4, 5), " "); // an ignored row keeps what the file holds
    EXPECT_TRUE(cell(*window, 6, 0).isEmpty());

    const QChart* chart = window->ChartCalHistory->chart();
    ASSERT_EQ(chart->series().size(), 3);
    // The fitted line runs from the origin to the last used point, (7.5, 75).
    EXPECT_EQ(linePoints(*window), (QList<QPointF>{{0, 0}, {7.5, 75}}));
    const auto* points = qobject_cast<QScatterSeries*>(chart->series().at(2));
    ASSERT_TRUE(points);
    // Four points, one fewer than the run's five, whose fourth is marked no.
    EXPECT_EQ(points->count(), 4);
    EXPECT_EQ(points->color(), QColor(255, 0, 0));
    const auto* reslope = qobject_cast<QLineSeries*>(chart->series().at(1));
    ASSERT_EQ(reslope->count(), 2);
    // The reslope line ends 10 % above the fit at the last mass: 75 × 1.10 = 82.5.
    EXPECT_DOUBLE_EQ(reslope->at(1).y(), 82.5);

    // a run of another instrument
    pick(*window, "Older run");
    EXPECT_EQ(cell(*window, 0, 1), "Conc.");
    EXPECT_EQ(window->Label8->text(), "Curvature");
    EXPECT_EQ(window->edtCalibrationCC->text(), "    2.00000"); // the areas are 2x²
    EXPECT_EQ(window->lblPassed->text(), "NO");
    // This run's unit list has three entries, and the first is chosen.
    EXPECT_EQ(window->cbxCalUnit->count(), 3);
    EXPECT_EQ(window->cbxCalUnit->currentIndex(), 0);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

// Changing unit or fit type asks a proceed question first, and each point button asks a point-edit
// question; only a Yes answer applies the change.
TEST_F(QuorbitWindow, SwitchesAndPointEditsThroughTheControls)
{
    auto window = start({"itNone", library()});
    pick(*window, "Mass run");

    dialogs_->answerNext(DialogAnswer::Yes);
    choose(window->cbxCalUnit, 1);
    // With Yes, the masses are converted and shown with four decimals: 1.5 becomes 0.0015 and 3
    // becomes 0.0030.
    EXPECT_EQ(cell(*window, 1, 1), "0.0015");
    EXPECT_EQ(cell(*window, 2, 1), "0.0030");
    dialogs_->answerNext(DialogAnswer::Yes);
    choose(window->cbxCalUnit, 0);
    EXPECT_EQ(cell(*window, 1, 1), "1.5000");

    dialogs_->answerNext(DialogAnswer::No);
    // Answering No leaves the fit type as it was.
    choose(window->cbxFitType, 2);
    EXPECT_EQ(window->cbxFitType->currentText(), "Least Squares");
    dialogs_->answerNext(DialogAnswer::Yes);
    choose(window->cbxFitType, 2);
    EXPECT_EQ(window->Label8->text(), "Curvature");
    // The quadratic fit is drawn as a curve of many points, not as two end points.
    EXPECT_GT(linePoints(*window).size(), 700);

    // Row 4 is the point marked no, so only Restore is enabled for it.
    selectRow(*window, 4);
    EXPECT_FALSE(window->btnIgnorePnt->isEnabled());
    EXPECT_TRUE(window->btnRestorePnt->isEnabled());
    dialogs_->answerNext(DialogAnswer::Yes);
    window->btnRestorePnt->click();
    QApplication::processEvents();
    EXPECT_EQ(cell(*window, 4, 4), "yes");
    EXPECT_TRUE(window->btnIgnorePnt->isEnabled());

    selectRow(*window, 2);
    dialogs_->answerNext(DialogAnswer::Yes);
    // Deleting row 2 moves the next point up into its place, so row 2 now holds point 3.
    window->btnDeletePnt->click();
    QApplication::processEvents();
    EXPECT_EQ(cell(*window, 2, 0), "3");
    EXPECT_EQ(window->StringGridCalibration0->currentRow(), 0);

    // Four proceed questions (two unit changes, two fit-type changes, one of them refused) and two
    // point edits.
    EXPECT_EQ(dialogs_->texts(),
        (QStringList{kQuestionProceed, kQuestionProceed, kQuestionProceed, kQuestionProceed, kQuestionPointEdit,
            kQuestionPointEdit}));
}

TEST_F(QuorbitWindow, FailuresAreShownAndTheWindowGoesOn)
{
    const QString path = writeLibrary(folder_, "Bad.lib",
        {"[Bad mass]", "Unit=pg", "Mode=Height", "FitType=Least Squares", "P1=1,1.5,15,100,yes", "P2=2,x,30,200,yes"});
    auto window = start({path});
    pick(*window, "Bad mass");
    // Picking the run reports illegal data once, and the window stays open.
    EXPECT_EQ(dialogs_->texts(), QStringList{kIllegalCalibrationData});
    dialogs_->clear();
    dialogs_->answerNext(DialogAnswer::Yes);
    choose(window->cbxCalUnit, 1);
    // the second mass does not parse: the switch fails before it refits
    ASSERT_EQ(dialogs_->shown().size(), 2);
    EXPECT_EQ(dialogs_->shown()[0].text, kQuestionProceed);
    EXPECT_EQ(dialogs_->shown()[1].kind, platform::DialogKind::Error);
    EXPECT_EQ(dialogs_->shown()[1].text, kInvalidCalibrationData);
    // The first row's mass was already converted before the second failed to parse.
    EXPECT_EQ(cell(*window, 1, 1), "0.0015");
    // No override cursor is left set after the failure.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(QuorbitWindow, IllegalDataIsReportedOverThePickedRun)
{
    // what the window shows at the moment the notice appears
    struct Watching : platform::ScriptedDialogService {
        std::function<void()> onInformation;
        void information(const QString& text) override
        {
            ScriptedDialogService::information(text);
            onInformation();
        }
    };
    // The Bad run's second mass "?" does not parse; its first point is numbered 7 and its index is
    // 2, so the snapshot can tell which run is shown.
    const QString path = writeLibrary(folder_, "Bad.lib",
        {"[Good]", "Unit=pg", "Mode=Height", "FitType=Least Squares", "Index=1", "P1=1,1,10,0,yes", "P2=2,2,20,0,yes",
            "[Bad]", "Unit=pg", "Mode=Height", "FitType=Least Squares", "Index=2", "P1=7,1,10,0,yes",
            "P2=8,?,20,0,yes"});
    auto window = start({path});
    pick(*window, "Good");
    auto watching = std::make_shared<Watching>();
    QStringList seen;
    watching->onInformation = [&] { seen << cell(*window, 1, 0) << window->lblCalIndex->text(); };
    // install returns the service it replaces, so the fixture's service can be put back once Bad
    // has been picked.
    const auto previous = platform::DialogService::install(watching);
    pick(*window, "Bad");
    platform::DialogService::install(previous);
    EXPECT_EQ(watching->texts(), QStringList{kIllegalCalibrationData});
    // When the notice appears, the grid and the index already show the Bad run.
    EXPECT_EQ(seen, (QStringList{"7", "2"}));
}

// After a pick, the grid selection follows the current row, and the point buttons match that row's
// state.
TEST_F(QuorbitWindow, ThePointButtonsRowIsShownSelected)
{
    auto window = start({"itNone", library()});
    QTableWidget* grid = window->StringGridCalibration0;
    auto selectedRows = [grid] {
        QList<int> rows;
        for (const QModelIndex& index : grid->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    EXPECT_TRUE(selectedRows().isEmpty()); // nothing before a run is shown
    pick(*window, "Mass run");
    // Picking a run makes the first data row current and selected.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(selectedRows(), QList<int>{0});
    EXPECT_TRUE(window->btnIgnorePnt->isEnabled());

    selectRow(*window, 4); // ignored: Restore acts on it
    pick(*window, "Older run");
    // The table row stays selected across runs even where the new run has no point in it.
    EXPECT_EQ(selectedRows(), QList<int>{3});
    EXPECT_FALSE(window->btnRestorePnt->isEnabled()); // row 4 of this run is empty
    EXPECT_FALSE(window->btnIgnorePnt->isEnabled());
    pick(*window, "Mass run");
    // Going back to the mass run, the selected row is again its ignored point, so Restore is
    // enabled once more.
    EXPECT_EQ(selectedRows(), QList<int>{3});
    EXPECT_TRUE(window->btnRestorePnt->isEnabled());
}

// Pressing Return in the question box must choose Yes, its default button.
TEST(QuorbitQuestion, AnInformationBoxWhereEnterAnswersYes)
{
    const auto box = informationQuestionBox(nullptr, kQuestionProceed);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->windowTitle(), "Information");
    EXPECT_EQ(box->text(), kQuestionProceed);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    box->show();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &enter);
    EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->result(), QMessageBox::Yes);
}

TEST_F(QuorbitWindow, DefaultLibraryIsFoundInTheProgramFolder)
{
    ASSERT_TRUE(QDir(folder_.path()).mkpath("Calibration"));
    // The copied library sits at Calibration/Instrument1.lib under the program folder, where the
    // window looks for a default library.
    QFile::copy(test::samplePath("AllUnits.lib"), folder_.filePath("Calibration/Instrument1.lib"));
    auto window = start({"open"});
    // Starting this way gives one beep and loads all seven runs of the copied library.
    EXPECT_EQ(dialogs_->beeps(), 1);
    EXPECT_EQ(window->cbxCalLibrary->count(), 7);
}

// Clicking print opens a modal preview; the preview saves a PDF, and its text is checked with the
// pdftotext tool.
TEST_F(QuorbitWindow, PrintShowsThePreviewWhichSavesAPdf)
{
    auto window = start({"itNone", library()});
    pick(*window, "Mass run");
    const QString pdf = folder_.filePath("FromPreview.pdf");
    bool previewSeen = false;
    QRect previewGeometry;
    int pages = 0;
    // click() only returns once the modal preview closes, so this zero-delay timer runs inside the
    // preview's event loop. There it finds the preview, saves the PDF and accepts the dialog.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<TReportPreview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        previewSeen = true;
        // The report form exists while the preview is open and is set back to null once it closes.
        EXPECT_NE(RptCalibrationFrm, nullptr);
        previewGeometry = preview->geometry();
        pages = preview->pageCount();
        preview->savePdf(pdf);
        preview->accept();
    });
    window->btnCalPrint->click();
    ASSERT_TRUE(previewSeen);
    EXPECT_EQ(RptCalibrationFrm, nullptr);
    EXPECT_EQ(previewGeometry.size(), QSize(500, 500));
    EXPECT_EQ(pages, 1);
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);

    QProcess pdftotext;
    // -layout keeps each grid row on one line, and "-" sends the text to standard output;
    // simplified() below turns each run of spaces into one, so a row reads as single-spaced words.
    pdftotext.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString words = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains("Calibration Report For Instrument 0")) << words.toStdString();
    EXPECT_TRUE(words.contains("Slope : 10.00000"));
    EXPECT_TRUE(words.contains("Correlation Coefficient : 1.00000"));
    // The ignored point is printed without residuals.
    EXPECT_TRUE(words.contains("4 6 70 400 no"));
    EXPECT_TRUE(words.contains("5 7.5 75 500 yes 0.00000 0.00000 25.5 1.0 01/02/2024 10:20"));
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

TEST_F(QuorbitWindow, PointLabelsStayWholeInsideThePlot)
{
    // Three points crowd near x 0.1 to 0.3 while one lies far off at 10, so labels must be moved
    // apart and the label at the axis end must not be clipped.
    const QString path = writeLibrary(folder_, "Labels.lib",
        {"[Crowded]", "Unit=pg", "Mode=Height", "FitType=Least Squares", "P1=1,0.1,1,0,yes", "P2=2,0.2,2,0,yes",
            "P3=3,0.3,3,0,yes", "P4=4,10,100,0,yes"});
    auto window = start({path});
    pick(*window, "Crowded");
    QChart* chart = window->ChartCalHistory->chart();
    PointLabels* labels = pointLabels(chart);
    ASSERT_TRUE(labels);
    // Gathers the placed label texts and checks that each rectangle lies whole inside the plot
    // area.
    auto texts = [&] {
        QStringList shown;
        for (const PointLabels::Placed& label : labels->placed()) {
            EXPECT_TRUE(chart->plotArea().contains(label.rect)) << label.text.toStdString();
            shown << label.text;
        }
        return shown;
    };
    // the labels at low x crowd: every point keeps its label, the first
    // beside its point, the others moved aside with a leader line, none over
    // another; the one at the right end of the axis is whole, "10" and not
    // cut to "1"
    const QStringList first = texts();
    EXPECT_EQ(first, QStringList({"0.1", "0.2", "0.3", "10"}));
    const QList<PointLabels::Placed> placed = labels->placed();
    EXPECT_TRUE(std::any_of(placed.cbegin(), placed.cend(), [](const PointLabels::Placed& p) { return p.moved; }));
    // No label covers any point, its own included when i equals j, and each pair of label
    // rectangles is checked once, where j > i, for overlap.
    for (qsizetype i = 0; i < placed.size(); ++i)
        for (qsizetype j = 0; j < placed.size(); ++j) {
            EXPECT_FALSE(placed[i].rect.contains(placed[j].point))
                << placed[i].text.toStdString() << " hides the point of " << placed[j].text.toStdString();
            if (j > i) {
                EXPECT_FALSE(placed[i].rect.intersects(placed[j].rect))
                    << placed[i].text.toStdString() << " over " << placed[j].text.toStdString();
            }
        }

    // the axes leave room around the points: none sits on an axis end
    const auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    const auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    EXPECT_LT(x->min(), 0.1);
    EXPECT_GT(x->max(), 10);
    EXPECT_LT(y->min(), 0); // the line starts on the signal axis at 0
    EXPECT_GT(y->max(), 100);

    // after a refit the labels follow the points: the ignored point's label goes
    selectRow(*window, 4);
    dialogs_->answerNext(DialogAnswer::Yes);
    window->btnIgnorePnt->click();
    QApplication::processEvents();
    // Ignoring the point at 10 refits: its label goes and the x axis shrinks to the remaining
    // points, all below 1.
    EXPECT_FALSE(texts().contains("10"));
    EXPECT_LT(x->max(), 1);
}

TEST_F(QuorbitWindow, EveryPointIsLabelledButOneOfTwoThatCoincide)
{
    // twelve points in a tight cluster, two of them on the same place
    QStringList lines{"[Cluster]", "Unit=pg", "Mode=Height", "FitType=Least Squares"};
    // Point i has mass 1 + i/100 and signal 10 + i/10, so point 11 is (1.11, 11.1).
    for (int i = 1; i <= 11; ++i)
        lines << QStringLiteral("P%1=%1,%2,%3,0,yes").arg(i).arg(1 + i / 100.0).arg(10 + i / 10.0);
    // P12 sits on point 11 exactly, so only eleven labels are expected.
    lines << "P12=12,1.11,11.1,0,yes";
    auto window = start({writeLibrary(folder_, "Cluster.lib", lines)});
    pick(*window, "Cluster");
    QChart* chart = window->ChartCalHistory->chart();
    PointLabels* labels = pointLabels(chart);
    ASSERT_TRUE(labels);

    const QList<PointLabels::Placed> placed = labels->placed();
    QStringList texts;
    for (const PointLabels::Placed& label : placed) {
        texts << label.text;
        EXPECT_TRUE(chart->plotArea().contains(label.rect)) << label.text.toStdString();
        // Each label is clear of its own point.
        EXPECT_FALSE(label.rect.contains(label.point)) << label.text.toStdString();
    }
    QStringList expected;
    for (int i = 1; i <= 11; ++i)
        expected << QString::number(1 + i / 100.0);
    EXPECT_EQ(texts, expected);
    for (qsizetype i = 0; i < placed.size(); ++i)
        for (qsizetype j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].rect.intersects(placed[j].rect))
                << placed[i].text.toStdString() << " over " << placed[j].text.toStdString();
}

// Checks label placement on two crowded layouts, at the window's design size, against spacing, ink
// width and leader lines.
TEST_F(QuorbitWindow, CrowdedLabelsStayApartAndClearOfLeaderLines)
{
    struct Case {
        const char* title;
        QList<double> xs;
    };
    QList<double> close, cluster;
    // Close: twelve masses from 1.01 to 1.12, 0.01 apart.
    for (int i = 1; i <= 12; ++i)
        close << 1 + i / 100.0;
    // Cluster: eleven masses from 0.12 to 0.32, 0.02 apart, plus one far off at 100 that stretches
    // the axis and packs the others tightly.
    for (int i = 0; i < 11; ++i)
        cluster << 0.12 + i * 0.02;
    cluster << 100;
    QStringList lines;
    for (const Case& c : {Case{"Close", close}, Case{"Cluster", cluster}}) {
        lines << QStringLiteral("[%1]").arg(c.title) << "Unit=pg"
              << "Mode=Height"
              << "FitType=Least Squares";
        for (int i = 0; i < c.xs.size(); ++i)
            lines << QStringLiteral("P%1=%1,%2,%3,0,yes").arg(i + 1).arg(c.xs[i]).arg(10 * c.xs[i]);
    }
    auto window = start({writeLibrary(folder_, "Crowded.lib", lines)});
    // Label geometry depends on the chart's size, so the checks only hold at this size.
    ASSERT_EQ(window->size(), QSize(631, 530)); // the design size
    QChart* chart = window->ChartCalHistory->chart();
    PointLabels* labels = pointLabels(chart);
    ASSERT_TRUE(labels);
    const QFontMetricsF metrics(labels->font());

    for (const Case& c : {Case{"Close", close}, Case{"Cluster", cluster}}) {
        SCOPED_TRACE(c.title);
        pick(*window, c.title);
        const QList<PointLabels::Placed> placed = labels->placed();
        QStringList texts, expected;
        for (const PointLabels::Placed& label : placed)
            texts << label.text;
        for (double x : c.xs)
            expected << QString::number(x);
        EXPECT_EQ(texts, expected);
        for (const PointLabels::Placed& label : placed) {
            const std::string text = label.text.toStdString();
            EXPECT_TRUE(chart->plotArea().contains(label.rect)) << text;
            // the text's ink stays inside its rectangle
            EXPECT_LE(metrics.boundingRect(label.text).width(), label.rect.width()) << text;
            // A label has a leader line exactly when it has been moved from its point.
            EXPECT_EQ(label.moved, !label.leader.isNull()) << text;
        }
        for (const PointLabels::Placed& a : placed)
            for (const PointLabels::Placed& b : placed) {
                if (&a == &b)
                    continue;
                const std::string pair = a.text.toStdString() + " and " + b.text.toStdString();
                // apart by more than a pixel: touching texts read as one
                EXPECT_FALSE(a.rect.adjusted(-1, -1, 1, 1).intersects(b.rect)) << pair;
                EXPECT_FALSE(a.rect.contains(b.point)) << pair;
                if (a.moved) {
                    // A moved label's leader line must not run through any other label.
                    EXPECT_FALSE(segmentCrosses(a.leader, b.rect)) << "the leader of " << pair;
                }
            }
    }
}

// Large coefficients widen the value boxes, which push the chart rightward without overlap, and a
// run with small values restores the design widths.
TEST_F(QuorbitWindow, ValueBoxesWidenToTheirNumbers)
{
    const QString path = writeLibrary(folder_, "Large.lib",
        {"[Large]", "Unit=pg", "Mode=Height", "FitType=Least Squares", "Reslope%=12.5", "P1=1,10,358621.875,0,yes",
            "P2=2,20,1871618.125,0,yes", "[Small]", "Unit=pg", "Mode=Height", "FitType=Least Squares",
            "P1=1,1,10,0,yes", "P2=2,2,20,0,yes"});
    auto window = start({path});
    const QRect chartAtStart = window->ChartCalHistory->geometry();
    pick(*window, "Large");
    EXPECT_TRUE(window->edtCalibrationSlope->text().contains("151299.6"))
        << window->edtCalibrationSlope->text().toStdString();
    EXPECT_TRUE(window->edtCalibrationYIntercept->text().contains("-1154374."))
        << window->edtCalibrationYIntercept->text().toStdString();
    for (QLineEdit* box : {window->edtCalibrationSlope, window->edtCalibrationYIntercept, window->edtCalibrationCC,
             window->edtReslopePC}) {
        // The whole text plus 8 pixels of margin fits inside the box.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()) + 8, box->contentsRect().width())
            << box->objectName().toStdString();
        EXPECT_LT(box->geometry().right(), window->ChartCalHistory->geometry().left());
    }
    EXPECT_GT(window->edtCalibrationSlope->width(), 88);
    EXPECT_GT(window->ChartCalHistory->width(), 300);

    pick(*window, "Small"); // back to the usual widths
    // 88 is the slope box's design width.
    EXPECT_EQ(window->edtCalibrationSlope->width(), 88);
    EXPECT_EQ(window->ChartCalHistory->geometry(), chartAtStart);
}

// The model keeps the whole quadratic curve, while the chart draws a thinned copy of it that keeps
// both end points.
TEST_F(QuorbitWindow, LongCurvesAreDrawnThinned)
{
    const QString path = writeLibrary(folder_, "Long.lib",
        {"[To 1000]", "Unit=pg", "Mode=Height", "FitType=Quadratic", "Reslope%=5", "P1=1,10,1.05,0,yes",
            "P2=2,100,9.8,0,yes", "P3=3,500,49,0,yes", "P4=4,1000,101.5,0,yes"});
    auto window = start({path});
    pick(*window, "To 1000");
    const QList<QPointF>& curve = window->viewer().display().chart.line;
    ASSERT_GT(curve.size(), 99000);
    const QList<QPointF> drawn = linePoints(*window);
    EXPECT_LE(drawn.size(), 8192);
    EXPECT_GE(drawn.size(), 2048);
    EXPECT_EQ(drawn.front(), curve.front());
    EXPECT_EQ(drawn.back(), curve.back());
    // every drawn point is a point of the curve, in the curve's order
    qsizetype at = 0;
    for (const QPointF& p : drawn) {
        while (at < curve.size() && curve[at] != p)
            ++at;
        ASSERT_LT(at, curve.size());
    }
    // The reslope curve in the model has one point per curve point, thinned or not.
    EXPECT_EQ(window->viewer().display().chart.reslope.size(), curve.size());
}

// Signals near the largest single-precision value over concentrations near
// 1e-5: no coefficient fits single precision. Each is shown as 0, as the
// slope and intercept always were, and the curve follows the shown values.
TEST_F(QuorbitWindow, CoefficientsBeyondSinglePrecisionAreShownAsZeroAlike)
{
    const QString path = writeLibrary(folder_, "Huge.lib",
        {"[Huge]", "Unit=pg", "Mode=Height", "FitType=Quadratic", "Reslope%=5", "P1=1,0.00001,1E38,0,yes",
            "P2=2,0.00002,1.5E38,0,yes", "P3=3,0.00003,3E38,0,yes"});
    auto window = start({path});
    pick(*window, "Huge");
    EXPECT_EQ(window->Label8->text(), "Curvature");
    EXPECT_EQ(window->edtCalibrationSlope->text(), "    0.00000");
    EXPECT_EQ(window->edtCalibrationYIntercept->text(), "    0.00000");
    EXPECT_EQ(window->edtCalibrationCC->text(), "    0.00000");
    const QList<QPointF>& curve = window->viewer().display().chart.line;
    ASSERT_FALSE(curve.isEmpty());
    for (const QPointF& p : curve)
        ASSERT_EQ(p.y(), 0.0) << p.x();
    for (const QPointF& p : window->viewer().display().chart.reslope)
        ASSERT_TRUE(std::isfinite(p.y())) << p.x();
    EXPECT_TRUE(dialogs_->texts().isEmpty());
}

// A library of nothing but empty sections: the window holds each run's title
// once, so its memory follows the titles it lists, not a multiple of them.
TEST_F(QuorbitWindow, ALibraryOfEmptySectionsTakesMemoryInProportion)
{
    const QString path = folder_.filePath("Empty sections.lib");
    QByteArray bytes;
    // 400000 sections of 5 bytes each make a 2,000,000-byte file.
    for (int i = 0; i < 400000; ++i)
        bytes += "[s]\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Free memory is released and the peak reset first, so that VmHWM measures only the growth
    // caused by loading the library.
    platform::releaseFreeMemory();
    const bool measured = platform::resetPeakResident();
    const long before = platform::processStatusKiB("VmRSS");
    auto window = start({path});
    const long peak = platform::processStatusKiB("VmHWM");
    ASSERT_EQ(window->cbxCalLibrary->count(), 400000);
    EXPECT_EQ(window->cbxCalLibrary->itemText(0), "s");
    // Without a reset peak or readable VmRSS and VmHWM values there is nothing to compare, so the
    // test is skipped.
    if (!measured || before < 0 || peak < 0)
        GTEST_SKIP() << "the system does not tell this process's peak memory";
    // One title string for each 5 bytes of the file, and the file's text
    // while it is read: about 30 bytes a byte with the sanitizers (a list
    // item for each run took 160).
    const double perByte = double(peak - before) * 1024 / double(bytes.size());
    // With 2,000,000 bytes, a limit of 60 bytes per byte lets the peak grow by at most about
    // 117,187 KiB.
    EXPECT_LT(perByte, 60) << "bytes of memory per byte of the library";
}
