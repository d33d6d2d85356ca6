/*
 * GUI tests of the main window, run in this process: each test builds a TfrmTabrix whose program
 * folder is a temporary directory, with dialogs scripted, then opens or hands over files, switches
 * tabs, changes fonts and the side panel, and checks grid cells, sheet names, the texts shown, the
 * load progress and what Config.ini keeps. The print setup dialog and workbooks from an XLS corpus
 * are tested too.
 */
#include "BiffWriter.h"
#include "CompoundFileWriter.h"
#include "CorpusFiles.h"
#include "ToolPanelTab.h"
#include "UnitPrintSetup.h"
#include "LoadProgress.h"
#include "UnitTabrix.h"

#include "core/IniFile.h"
#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"
#include "testing/LoggedWarnings.h"
#include "testing/TestPaths.h"
#include "testing/TestWaits.h"
#include "ui/DialogService.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QWindow>
#include <functional>
#include <memory>

using namespace tabrix;

namespace {

class MainWindow : public ::testing::Test {
protected:
    // Every test writes its files, Config.ini included, under dir_, so a temporary folder that
    // cannot be made stops the test at once.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::unique_ptr<TfrmTabrix> start(const QStringList& arguments = {"Tabrix"})
    {
        TabrixStart s;
        s.arguments = arguments;
        // The trailing slash marks the temporary folder as the program folder, so Config.ini and
        // the Results folder beside the program are read from and written to dir_.
        s.exePath = dir_.path() + u'/';
        auto window = std::make_unique<TfrmTabrix>(s);
        window->show();
        return window;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        // Parent folders are made first, so names such as "Results/DDE/R1.dde" can be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Handles events until the condition holds (or the one ceiling passes).
    static bool waitUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer timer;
        timer.start();
        // Events are handled in slices of 20 ms; the condition is asked once more at the end, so
        // running out of time reports false.
        while (!condition() && timer.elapsed() < testing_support::kEventWaitCeilingMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    QString sample(const char* name)
    {
        return testing_support::sourcePath(QStringLiteral("result-viewer/samples/") + QString::fromLatin1(name));
    }

    QTemporaryDir dir_;
    // The tests read the texts, shown boxes and beeps of dialogs through this object, and script
    // answers with answerNext.
    platform::ScopedScriptedDialogs dialogs_;
};

} // namespace

TEST_F(MainWindow, StartsWithOneLetteredSheetAndTheDesignSizes)
{
    auto window = start();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(window->windowTitle(), u"DDE, CSV and XLS File Viewer");
    EXPECT_EQ(window->GridWorkbook1->SheetCount(), 1);
    EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"Sheet 1");
    // Column 0 and row 0 are fixed, so 11 × 37 leaves ten lettered columns A to J and 36 numbered
    // rows.
    EXPECT_EQ(grid.ColCount(), 11);
    EXPECT_EQ(grid.RowCount(), 37);
    EXPECT_EQ(grid.Cells(1, 0), u"<p align=\"center\">A</p>");
    EXPECT_EQ(grid.Cells(10, 0), u"<p align=\"center\">J</p>");
    EXPECT_EQ(grid.Cells(0, 1), u"1");
    EXPECT_EQ(grid.Cells(0, 36), u"36");
    EXPECT_EQ(grid.FixedColWidth(), 25);
    EXPECT_FALSE(grid.CsvOptions().SaveFixedCells);
}

// An inch mark ("5\" wide") leaves an odd count of quotes: the reader joins
// every later line into that one row, whose fields become columns.
TEST_F(MainWindow, AStrayQuoteJoinsTheRestIntoOneWideRowThatOpensAndShows)
{
    QByteArray bytes = "Sample,Description,Result\r\nS1,pipe 5\" wide,3.2\r\n";
    const int lines = 20000;
    for (int i = 0; i < lines; ++i)
        bytes += "S" + QByteArray::number(i + 2) + ",ok," + QByteArray::number(i) + ".5\r\n";
    auto window = start();
    window->OpenResultFile(write(QStringLiteral("stray.csv"), bytes));
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(grid.RowCount(), 2); // the header and the joined row
    // The fixed column, the three fields of the S1 line (the last being "3.2\r\nS2"), then two
    // more fields for each later line, whose first field joins the previous line's last: 1 + 3 + 2
    // × 20000 columns.
    EXPECT_EQ(grid.ColCount(), 1 + 3 + 2 * lines);
    EXPECT_EQ(grid.Cells(3, 1), u"3.2\r\nS2");
    EXPECT_EQ(grid.Cells(grid.ColCount() - 1, 1), QStringLiteral("%1.5").arg(lines - 1));
    // Header sections are one fewer than grid columns, since the fixed column has no section.
    EXPECT_EQ(grid.horizontalHeader()->count(), grid.ColCount() - 1);
    EXPECT_GT(grid.ColWidths(grid.ColCount() - 1), 0);
    // Going to a new sheet and back must bring back all 40004 columns, with section i matching
    // grid column i + 1.
    window->InsertWorksheetClick();
    window->GridWorkbook1->SetActiveSheet(0);
    EXPECT_EQ(grid.ColCount(), 1 + 3 + 2 * lines);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(grid.ColCount() - 2), grid.ColWidths(grid.ColCount() - 1));
}

TEST_F(MainWindow, WhileAFileLoadsTheWindowShowsProgressAndAnswers)
{
    QByteArray bytes = "Sample,Result\r\n";
    // 30000 lines make the load long enough to report progress and handle events while it runs.
    for (int i = 0; i < 30000; ++i)
        bytes += "S" + QByteArray::number(i) + "," + QByteArray::number(i) + ".5\r\n";
    const QString big = write(QStringLiteral("big.dde"), bytes);
    const QString small = write(QStringLiteral("small.dde"), "A,B\r\n1,2\r\n");
    auto window = start();
    QAction* open = nullptr;
    for (QAction* item : window->menuBar()->actions().front()->menu()->actions())
        if (item->text() == u"&Open...")
            open = item;
    ASSERT_TRUE(open);
    bool ran = false;
    // A zero-delay timer can only fire if the load handles events; it checks the state during the
    // load: bar and caption visible, wait cursor, Open disabled, and a hand-over that adds no
    // sheet yet.
    QTimer::singleShot(0, window.get(), [&] {
        ran = true;
        EXPECT_TRUE(window->LoadProgress->Bar->isVisible());
        EXPECT_EQ(window->LoadProgress->Caption->text(), u"Loading big.dde");
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_FALSE(open->isEnabled());
        // A hand-over during the load waits for it.
        window->ReceiveHandedOverFiles(small);
        EXPECT_EQ(window->GridWorkbook1->SheetCount(), 1);
    });
    window->OpenResultFile(big);
    EXPECT_TRUE(ran); // events were handled during the load
    EXPECT_FALSE(window->LoadProgress->Bar->isVisible());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(open->isEnabled());
    // The header line becomes row 0, so 30000 lines of data give 30001 rows.
    EXPECT_EQ(window->WorkBookGrid8->RowCount(), 30001);
    QApplication::processEvents(); // the waiting hand-over
    // The hand-over that waited opens once the load is done, into a second sheet named after its
    // file.
    EXPECT_EQ(window->GridWorkbook1->SheetCount(), 2);
    EXPECT_EQ(window->GridWorkbook1->SheetName(1), u"small.dde");

    // Closing during a load closes the window once the file is in.
    QTimer::singleShot(0, window.get(), [&] {
        // A close asked for during the load leaves the window on the screen; it closes only after
        // the file is in and events run again.
        window->close();
        EXPECT_TRUE(window->isVisible());
    });
    window->OpenResultFile(big);
    // The second load of big.dde still adds its sheet, the third, before the close happens.
    EXPECT_EQ(window->GridWorkbook1->SheetCount(), 3);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

namespace {

// The names of every interface in an accessibility tree, hidden ones too.
void accessibleNames(QAccessibleInterface* node, QStringList& names)
{
    if (!node)
        return;
    // Hidden interfaces are visited too, so a caption that is merely hidden would still be found.
    names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        accessibleNames(node->child(i), names);
}

} // namespace

// Once a file is in, nothing in the window's accessibility tree still says
// that it loads.
TEST_F(MainWindow, NoLoadingCaptionStaysForScreenReaders)
{
    auto window = start();
    window->OpenResultFile(sample("T260101_260131.dde"));
    QStringList names;
    accessibleNames(QAccessible::queryAccessibleInterface(window.get()), names);
    // More than ten names shows that the walk reached the window's widgets, not just its top.
    EXPECT_GT(names.size(), 10);
    EXPECT_TRUE(names.filter(QStringLiteral("Loading")).isEmpty()) << names.join(u'|').toStdString();
    EXPECT_TRUE(window->LoadProgress->Caption->text().isEmpty());
}

// A file of one line is all header: the sheet holds its text and keeps it
// when another file opens or the user goes to another tab and back.
TEST_F(MainWindow, AOneLineFileKeepsItsSheet)
{
    auto window = start();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    window->OpenResultFile(write(QStringLiteral("header only.dde"), "Date,Sample ID,Result\r\n"));
    EXPECT_EQ(grid.Cells(2, 0), u"Sample ID");
    window->OpenResultFile(write(QStringLiteral("second.dde"), "A,B\r\n1,2\r\n"));
    ASSERT_EQ(window->GridWorkbook1->SheetCount(), 2);
    EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"header only.dde");
    EXPECT_EQ(window->GridWorkbook1->SheetName(1), u"second.dde");
    window->GridWorkbook1->tabBar()->setCurrentIndex(0);
    // Each of the three checks reads row 0, where the single line was put as the header, after
    // opening another file and after leaving the tab and coming back.
    EXPECT_EQ(grid.Cells(2, 0), u"Sample ID");
    window->GridWorkbook1->tabBar()->setCurrentIndex(1);
    window->GridWorkbook1->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(grid.Cells(2, 0), u"Sample ID");
    EXPECT_EQ(grid.Cells(1, 0), u"Date");
}

TEST_F(MainWindow, OtherFilterIndexesGiveLetterHeadersAndKeepTheFirstLine)
{
    auto window = start();
    QString offered;
    // The hook sees the filter the dialog would offer and picks the CSV filter, as a user changing
    // the file type would.
    window->openDialog = [&](QString& fileName, QString& filter) {
        offered = filter;
        fileName = sample("Calibration check.csv");
        filter = QStringLiteral("CSV Files (*.csv)");
        return true;
    };
    window->FileOpen1Accept();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(offered, u"DDE Files (*.dde)");
    EXPECT_EQ(window->viewer().openFilter(), u"CSV Files (*.csv)");
    EXPECT_EQ(grid.Cells(1, 0), u"<p align=\"center\">A</p>");
    // With a filter other than DDE, row 0 gets letter headers and the file's first line stays a
    // data row in row 1.
    EXPECT_EQ(grid.Cells(1, 1), u"Level");
    // The index stays for later opens from the file list.
    window->OpenResultFile(write(QStringLiteral("wide.mrg"),
        QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30\n")));
    // Thirty fields plus the fixed column give 31 columns; letters run Z at 26, AA at 27 and AD at
    // 30.
    ASSERT_EQ(grid.ColCount(), 31);
    EXPECT_EQ(grid.Cells(26, 0), u"<p align=\"center\">Z</p>");
    EXPECT_EQ(grid.Cells(27, 0), u"<p align=\"center\">AA</p>");
    EXPECT_EQ(grid.Cells(30, 0), u"<p align=\"center\">AD</p>");
    EXPECT_EQ(grid.Cells(30, 1), u"30"); // a .mrg file is read as delimited text
}

TEST_F(MainWindow, AnEmptySheetLeftForAnotherTabGetsLetterHeaders)
{
    auto window = start();
    window->InsertWorksheetClick();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(grid.Cells(1, 0), u"");
    window->GridWorkbook1->tabBar()->setCurrentIndex(0); // the user picks the first tab
    window->GridWorkbook1->tabBar()->setCurrentIndex(1);
    // The new sheet shows no headers until it has been left and chosen again, which fills the
    // letters and row numbers.
    EXPECT_EQ(grid.Cells(1, 0), u"<p align=\"center\">A</p>");
    EXPECT_EQ(grid.Cells(0, 2), u"2");
}

TEST_F(MainWindow, AFileThatFailsShowsTheReadersMessageAndKeepsTheSheet)
{
    auto window = start();
    const QString bom = write(QStringLiteral("bom.dde"), "\xEF\xBB\xBF");
    window->openDialog = [&](QString& fileName, QString&) {
        fileName = bom;
        return true;
    };
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Insert", "&View", "&Help"}));
    QStringList fileItems;
    QAction* open = nullptr;
    for (QAction* item : window->menuBar()->actions().front()->menu()->actions()) {
        if (!item->isSeparator())
            fileItems << item->text();
        if (item->text() == u"&Open...")
            open = item;
    }
    // Separators are left out of the list, so only the order of the named items is checked.
    EXPECT_EQ(fileItems,
        (QStringList{"&Open...", "Save &As...", "&Close", "Print Setup", "Print Preview", "&Print...", "E&xit"}));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    open->trigger();
    // A file holding only a byte-order mark counts as empty; the box gives the reason, then the
    // path on the next line, and the sheet keeps its name "Sheet 1".
    EXPECT_EQ(dialogs_->texts(), QStringList{"File is empty\n" + bom});
    EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"Sheet 1");
}

TEST_F(MainWindow, HandedOverPathsOpenUntilOneFails)
{
    auto window = start();
    const QString good = sample("T260101_260131.dde");
    const QString other = sample("T260201_260207.dde");
    window->ReceiveHandedOverFiles(QStringLiteral("/") + good); // UNC form
    ASSERT_TRUE(waitUntil([&] { return window->GridWorkbook1->SheetName(0) == u"T260101_260131.dde"; }));
    // The two joined copies of good make one path that does not exist; it fails first, and other,
    // after it, is never opened.
    window->ReceiveHandedOverFiles(good + good + u'\n' + other); // two paths joined: one bad path, then a good one
    ASSERT_TRUE(waitUntil([&] { return !dialogs_->shown().empty(); }));
    EXPECT_TRUE(dialogs_->texts().front().startsWith(QStringLiteral("Cannot open file")));
    // An empty text and the word "open" bring up no box and open nothing, so a single box remains.
    window->ReceiveHandedOverFiles(QString());
    window->ReceiveHandedOverFiles(QStringLiteral("open"));
    QApplication::processEvents();
    EXPECT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(window->GridWorkbook1->SheetCount(), 1); // nothing of the failed file, nor of the one after it
}

// Every way a file can fail: the box says why and names it, no sheet is left
// for it (none added, the empty one keeps its name), and the next file opens
// as usual; the same in an empty workbook and beside a sheet that holds data.
TEST_F(MainWindow, AFileThatFailsLeavesNoSheetForIt)
{
    using namespace xls_test;
    // One sheet entry named "S" in the workbook part, then a worksheet whose records begin with
    // BOF twice.
    const QByteArray boundSheet = record(0x0085, u32(0) + u16(0) + biffString("S", 1));
    const QByteArray damaged = compoundFileWith(bof(0x0005) + boundSheet + eof() + bof(0x0010) + bof(0x0010) + eof());
    const QString folder = dir_.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = dir_.filePath(QStringLiteral("pipe.csv"));
    // A pipe would block a reader waiting for a writer, so the window must refuse it before
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString missing = dir_.filePath(QStringLiteral("missing.dde"));
    struct Case {
        QString path;
        QString shown;
    };
    QList<Case> cases = {
        {write(QStringLiteral("empty.csv"), "\xEF\xBB\xBF"), QStringLiteral("File is empty\n%1")},
        {missing, QStringLiteral("Cannot open file \"%1\". ")},
        {folder, QStringLiteral("Cannot open \"%1\": it is a folder, not a file.")},
        {pipe, QStringLiteral("Cannot open \"%1\": it is not a regular file (a pipe, a device or a socket).")},
        {write(QStringLiteral("damaged.xls"), damaged),
            QStringLiteral("Error reading Excel records. File invalid\n%1")},
        {dir_.filePath(QStringLiteral("missing.xls")), QStringLiteral("Cannot open file \"%1\". ")},
    };
    // Removing all permissions only makes a file unreadable to a user other than the superuser.
    if (::geteuid() != 0) { // the superuser reads any file
        cases.append(
            {write(QStringLiteral("unreadable.csv"), "a,b\r\n1,2\r\n"), QStringLiteral("Cannot open file \"%1\". ")});
        ASSERT_TRUE(QFile::setPermissions(cases.back().path, QFileDevice::Permissions()));
    }
    const QString good = sample("T260101_260131.dde");
    // The whole set runs twice: in an empty workbook, where the first sheet is "Sheet 1", and
    // beside a sheet that holds the sample.
    for (const bool withData : {false, true}) {
        auto window = start();
        platform::TGridWorkbook& workbook = *window->GridWorkbook1;
        if (withData)
            window->OpenResultFile(good);
        const QString firstName = workbook.SheetName(0);
        for (const Case& c : cases) {
            dialogs_->clear();
            window->ReceiveHandedOverFiles(c.path);
            ASSERT_TRUE(waitUntil([&] { return !dialogs_->shown().empty(); })) << c.path.toStdString();
            // Only the start is compared, since some messages go on with the system's reason after
            // the text.
            EXPECT_TRUE(dialogs_->texts().front().startsWith(c.shown.arg(c.path)))
                << dialogs_->texts().front().toStdString();
            EXPECT_EQ(workbook.SheetCount(), 1) << c.path.toStdString();
            EXPECT_EQ(workbook.SheetName(0), firstName) << c.path.toStdString();
        }
        window->ReceiveHandedOverFiles(sample("T260201_260207.dde"));
        ASSERT_TRUE(waitUntil([&] { return workbook.SheetName(workbook.SheetCount() - 1) == u"T260201_260207.dde"; }));
        // With data, the next file adds a second sheet; without, it fills the empty first one.
        EXPECT_EQ(workbook.SheetCount(), withData ? 2 : 1);
    }
}

// Memory that runs out during a load is told in words (the library's own
// text goes to the log); what was read keeps the file's name, and the next
// file opens as usual.
TEST_F(MainWindow, MemoryRunningOutDuringALoadIsToldInWords)
{
    QByteArray bytes = "Sample,Result\r\n";
    for (int i = 0; i < 10000; ++i)
        bytes += "S" + QByteArray::number(i) + "," + QByteArray::number(i) + ".5\r\n";
    const QString big = write(QStringLiteral("big.csv"), bytes);
    auto window = start();
    // The real progress step is kept to be put back later; the replacement throws bad_alloc at the
    // first step, as memory running out mid-load would.
    const auto step = window->viewer().onLoadProgress;
    window->viewer().onLoadProgress = [](qint64, qint64) { throw std::bad_alloc(); };
    window->openDialog = [&](QString& fileName, QString&) {
        fileName = big;
        return true;
    };
    QStringList logged;
    {
        // Warnings logged while this object lives are collected, so the library's text can be
        // looked for.
        const testing_support::LoggedWarnings warnings;
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == u"&Open...")
                action->trigger();
        logged = warnings.warnings();
    }
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("Not enough memory to load the file\n") + big});
    EXPECT_TRUE(logged.contains(QStringLiteral("Loading %1: std::bad_alloc").arg(big)))
        << logged.join(u'|').toStdString();
    window->viewer().onLoadProgress = step;
    dialogs_->clear();
    window->OpenResultFile(big);
    EXPECT_TRUE(dialogs_->shown().empty());
    // Two sheets of the same name: the one from the failed load stays, and the repeated open adds
    // another.
    EXPECT_EQ(window->GridWorkbook1->SheetCount(), 2);
    EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"big.csv");
    EXPECT_EQ(window->GridWorkbook1->SheetName(1), u"big.csv");
    EXPECT_EQ(window->WorkBookGrid8->RowCount(), 10001); // the first line is the header row
}

// A name typed into the Save As dialog through a folder whose name holds a
// double quote is taken as typed, not as a list of quoted names; a folder
// that does not exist is named and the dialog stays for another try.
TEST_F(MainWindow, SaveAsTakesATypedPathWithAQuoteAsTyped)
{
    const QString folder = dir_.filePath(QStringLiteral("batch \"A\""));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString existing = write(QStringLiteral("batch \"A\"/old.xls"), "x");
    auto window = start();
    // Types each name in turn into the open dialog and presses Save.
    const auto typeInto = [&](const QStringList& names) {
        // The zero-delay timer fires inside the modal loop of saveDialog; each name is typed and
        // Save invoked directly, typing stops once the dialog closes, and a dialog still open at
        // the end is cancelled.
        QTimer::singleShot(0, window.get(), [names, this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->setDirectory(dir_.path());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            for (const QString& name : names) {
                if (!dialog->isVisible())
                    break;
                edit->setText(name);
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection); // Save
            }
            if (dialog->isVisible())
                dialog->reject();
        });
    };
    // A relative name is resolved against the folder set in the dialog and ".xls" is added when no
    // suffix is given; a missing folder is named and the next name is tried; for an existing file
    // without a scripted Yes, nothing is saved and the dialog ends cancelled.
    const struct {
        QStringList typed;
        QString saved; // empty: cancelled
        QStringList shown;
    } cases[] = {
        {{folder + QStringLiteral("/result")}, folder + QStringLiteral("/result.xls"), {}},
        {{QStringLiteral("batch \"A\"/result.xls")}, folder + QStringLiteral("/result.xls"), {}},
        {{dir_.filePath(QStringLiteral("batch \"B\"/result.xls")), QStringLiteral("batch \"A\"/r2")},
            folder + QStringLiteral("/r2.xls"),
            {QStringLiteral("The folder \"%1\" does not exist.").arg(dir_.filePath(QStringLiteral("batch \"B\"")))}},
        // An existing file: replaced only when the user says so.
        {{existing}, QString(), {QStringLiteral("old.xls already exists.\nDo you want to replace it?")}},
    };
    for (const auto& c : cases) {
        dialogs_->clear();
        typeInto(c.typed);
        QString fileName;
        const bool accepted = window->saveDialog(fileName);
        EXPECT_EQ(accepted, !c.saved.isEmpty()) << c.typed.join(u'|').toStdString();
        EXPECT_EQ(fileName, c.saved);
        EXPECT_EQ(dialogs_->texts(), c.shown);
    }
    // With Yes scripted for the replace question, the existing path is returned.
    dialogs_->answerNext(platform::DialogAnswer::Yes);
    typeInto({existing});
    QString fileName;
    EXPECT_TRUE(window->saveDialog(fileName));
    EXPECT_EQ(fileName, existing);
}

TEST_F(MainWindow, CommandLineWordsAndTheFileToOpen)
{
    auto window = start({"Tabrix", "open", sample("T260201_260207.dde"), "Open"});
    // The words "open" and "Open" each cost a beep and nothing else; the file between them still
    // opens.
    EXPECT_EQ(dialogs_->beeps(), 2);
    EXPECT_TRUE(waitUntil([&] { return window->GridWorkbook1->SheetName(0) == u"T260201_260207.dde"; }));
}

// Started with a file on the command line, as the instrument client starts
// it, the window is on the screen, with the progress bar, before the load
// ends; a file handed over meanwhile opens after it.
TEST_F(MainWindow, AFileOnTheCommandLineLoadsInAWindowAlreadyOnTheScreen)
{
    QByteArray bytes = "Sample,Result\r\n";
    for (int i = 0; i < 30000; ++i)
        bytes += "S" + QByteArray::number(i) + "," + QByteArray::number(i) + ".5\r\n";
    const QString big = write(QStringLiteral("big.dde"), bytes);
    const QString small = write(QStringLiteral("small.dde"), "A,B\r\n1,2\r\n");
    TabrixStart s;
    s.arguments = QStringList{"Tabrix", big};
    s.exePath = dir_.path() + u'/';
    // The window is built here and not through start, so the progress step can be wrapped before
    // it is shown.
    TfrmTabrix window(s);
    const auto step = window.viewer().onLoadProgress;
    int steps = 0;
    int onScreen = 0;
    window.viewer().onLoadProgress = [&](qint64 done, qint64 total) {
        step(done, total);
        ++steps;
        // A step counts as on screen only when the window is exposed and the bar visible; onScreen
        // equal to steps means every step was.
        onScreen += window.windowHandle()->isExposed() && window.LoadProgress->Bar->isVisible();
    };
    window.show();
    // Handed over before show, the small file opens after the one from the command line, into the
    // second sheet.
    window.ReceiveHandedOverFiles(small);
    ASSERT_TRUE(waitUntil([&] { return window.GridWorkbook1->SheetCount() == 2; }));
    EXPECT_EQ(window.GridWorkbook1->SheetName(0), u"big.dde");
    EXPECT_EQ(window.GridWorkbook1->SheetName(1), u"small.dde");
    window.GridWorkbook1->SetActiveSheet(0);
    EXPECT_EQ(window.WorkBookGrid8->RowCount(), 30001);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(onScreen, steps);
}

TEST_F(MainWindow, TheFontDropDownSetsTheGridFont)
{
    auto window = start();
    // The menu text's ampersand is dropped, giving "Verdana" for the grid and the toolbar button.
    window->FontItemClick(QStringLiteral("&Verdana"));
    EXPECT_EQ(window->WorkBookGrid8->Font().family(), u"Verdana");
    EXPECT_EQ(window->ToolBarButton15->text(), u"Verdana");
    window->ToolBarButton15->setText(QStringLiteral("Cour&ier"));
    // FontButtonClick applies the button's text, again without its ampersand, so "Cour&ier" gives
    // Courier.
    window->FontButtonClick();
    EXPECT_EQ(window->WorkBookGrid8->Font().family(), u"Courier");
}

// Courier is far wider than the proportional start font for a run of i's:
// the columns follow the new font, in every sheet that holds data.
TEST_F(MainWindow, ChangingTheFontSizesTheColumnsAgain)
{
    auto window = start();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    const QString narrow = QStringLiteral("iiiiiiiiiiiiiiiiiiii");
    window->OpenResultFile(write(QStringLiteral("first.dde"), "Name,Remark\r\n" + narrow.toLatin1() + ",x\r\n"));
    window->OpenResultFile(write(QStringLiteral("second.dde"), "Name,Remark\r\n" + narrow.toLatin1() + ",y\r\n"));
    ASSERT_EQ(window->GridWorkbook1->SheetCount(), 2);
    const int before = grid.ColWidths(1);
    window->FontItemClick(QStringLiteral("Courier"));
    // The Courier width of the twenty i's is the least each sheet's column 1 must reach.
    const int wide = QFontMetrics(grid.Font()).horizontalAdvance(narrow);
    ASSERT_GT(wide, before) << "Courier is not wider here: nothing to show";
    // The inactive sheet is checked first, showing that a font change resizes sheets that are not
    // on view; header section 0 shows grid column 1.
    for (int sheet : {1, 0}) {
        window->GridWorkbook1->SetActiveSheet(sheet);
        EXPECT_GE(grid.ColWidths(1), wide) << "sheet " << sheet;
        EXPECT_GE(grid.horizontalHeader()->sectionSize(0), wide) << "sheet " << sheet;
    }
    window->FontItemClick(QStringLiteral("Tahoma"));
    // Switching to Tahoma brings back the width measured before Courier.
    EXPECT_EQ(grid.ColWidths(1), before);
}

// A cell of three lines: its row grows to show them all, each line its own
// band of ink on the screen.
TEST_F(MainWindow, RowsWithCellsOfSeveralLinesShowEveryLine)
{
    auto window = start();
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    window->OpenResultFile(write(QStringLiteral("lines.dde"), "Name,Value\r\n\"alpha\nbeta\ngamma\",x\r\nlater,2\r\n"));
    // The line breaks inside the quoted field are stored as "\r\n".
    ASSERT_EQ(grid.Cells(1, 1), u"alpha\r\nbeta\r\ngamma");
    const int line = QFontMetrics(grid.Font()).lineSpacing();
    EXPECT_GE(grid.RowHeights(1), 3 * line);
    EXPECT_EQ(grid.RowHeights(2), grid.DefaultRowHeight());
    grid.resize(400, 300);
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    // The painted cell must be the full row height, not clipped to the default.
    EXPECT_EQ(cell.height(), grid.RowHeights(1));
    const QImage image = grid.viewport()->grab().toImage();
    int bands = 0;
    bool inInk = false;
    // Scans pixel rows inside the cell, counting each change from light to ink (gray below 128);
    // three separate lines give three bands.
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        bool ink = false;
        for (int x = cell.left() + 1; x < cell.right() - 1 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        bands += ink && !inInk;
        inInk = ink;
    }
    EXPECT_EQ(bands, 3);
}

TEST_F(MainWindow, TheResultsFolderBesideTheProgramFeedsTheFileList)
{
    // Only the .dde file is to be listed; notes.txt is filtered out.
    write(QStringLiteral("Results/DDE/R1.dde"), "a,b\n");
    write(QStringLiteral("Results/DDE/notes.txt"), "not listed");
    auto window = start();
    EXPECT_EQ(window->viewer().openInitialDir, dir_.filePath(QStringLiteral("Results/DDE")));
    // The list fills once it is on the screen.
    QListView& list = *window->FileListBox1;
    // The file system model fills its folder in the background, so the list is polled while events
    // are handled.
    const auto filled = [&] {
        return window->fileListModel && list.rootIndex().isValid()
            && window->fileListModel->rowCount(list.rootIndex()) > 0;
    };
    QElapsedTimer timer;
    timer.start();
    while (!filled() && timer.elapsed() < testing_support::kEventWaitCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(filled());
    QFileSystemModel& model = *window->fileListModel;
    EXPECT_EQ(model.filePath(list.rootIndex()), dir_.filePath(QStringLiteral("Results/DDE")));
    ASSERT_EQ(model.rowCount(list.rootIndex()), 1);
    EXPECT_EQ(model.fileName(model.index(0, 0, list.rootIndex())), u"R1.dde");
}

TEST_F(MainWindow, TheSidePanelStateGoesToConfigIniAndComesBack)
{
    {
        auto window = start();
        EXPECT_FALSE(window->SidePanelTab->PanelHidden(0));
        EXPECT_TRUE(window->SidePanelTab->Locked());
        // Unchecking the action hides panel 0 and unlocks the panel; closing the window writes
        // that state to Config.ini.
        window->SidePanelAction->setChecked(false);
        window->SidePanelClick();
        EXPECT_TRUE(window->SidePanelTab->PanelHidden(0));
        EXPECT_FALSE(window->SidePanelTab->Locked());
        window->close();
    }
    const platform::IniFile ini = platform::IniFile::load(dir_.filePath(QStringLiteral("Config.ini")));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("SidePanelTabPANELS")));
    auto window = start();
    // A new window reads Config.ini back and starts with the panel hidden.
    EXPECT_TRUE(window->SidePanelTab->PanelHidden(0));
    window->SidePanelAction->setChecked(true);
    window->SidePanelClick();
    EXPECT_FALSE(window->SidePanelTab->PanelHidden(0));
}

TEST_F(MainWindow, ConfigIniKeepsOtherSectionsByteForByteAndTheSidePanelWidth)
{
    // Another program's section in Windows-1252, with a comment and LF ends.
    const QByteArray foreign = "; shared with the lab tools\n[Operator]\r\nName=M\xFCller \x96 Lab 3\r\n";
    // The foreign section mixes CRLF and LF ends and holds bytes in Windows-1252; all must come
    // back unchanged after the window writes its own sections.
    const QString path = write(QStringLiteral("Config.ini"), foreign + "[Other]\nKey=\xB5g\n");
    QByteArray first;
    // A file whose content would not change is not written again.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    // From the second run on, the file is dated three days back before the close; an unchanged
    // date proves it was not written again.
    for (int i = 0; i < 10; ++i) {
        auto window = start();
        if (i == 0) {
            // The user unpins the side panel and drags it wider.
            window->SidePanelTab->SetLocked(false);
            // Dragging the splitter to 180 is stored as OpenWidth 180 under SidePanelTabPANEL0 and
            // comes back on the next start.
            window->findChild<QSplitter*>()->setSizes({180, 683});
        }
        if (i > 0) {
            QFile stamped(path);
            ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
            ASSERT_TRUE(stamped.setFileTime(past, QFileDevice::FileModificationTime));
        }
        window->close();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(foreign + "[Other]\nKey=\xB5g\n")) << i;
        if (i == 0)
            first = bytes;
        // All ten runs must leave byte-identical files.
        EXPECT_EQ(bytes, first) << i;
        if (i > 0) {
            EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch()) << i;
        }
    }
    const platform::IniFile ini = platform::IniFile::load(path);
    EXPECT_EQ(ini.value(QStringLiteral("SidePanelTabPANEL0"), QStringLiteral("OpenWidth")), u"180");
    auto window = start();
    EXPECT_EQ(window->SidePanelTab->OpenWidth(0), 180);
    EXPECT_EQ(window->findChild<QSplitter*>()->sizes().value(0), 180);
}

TEST(PrintSetupDialog, ShowsTheOptionsAndWritesThemBackOnlyWhenAsked)
{
    TPrintOptions options;
    TfrmPrintSetup dialog;
    // LoadOptions copies the options into the controls; StoreOptions writes them back only when
    // called, so kept, copied beforehand, holds the old title.
    dialog.LoadOptions(options);
    EXPECT_EQ(dialog.windowTitle(), u"frmPrintSetup");
    EXPECT_EQ(dialog.edtTitel->text(), u"Your company name can go here");
    EXPECT_TRUE(dialog.CheckBox4->isChecked());
    EXPECT_FALSE(dialog.CheckBox1->isChecked());
    EXPECT_EQ(dialog.RadioGroup1->checkedId(), 0);
    dialog.edtTitel->setText(QStringLiteral("Lab 3"));
    dialog.CheckBox1->setChecked(true);
    dialog.RadioGroup1->button(2)->setChecked(true);
    TPrintOptions kept = options;
    dialog.StoreOptions(options);
    EXPECT_EQ(options.myowntitle, u"Lab 3");
    EXPECT_TRUE(options.PrintDate);
    EXPECT_EQ(options.BorderIndex, 2);
    // FontStr has no control here and keeps its value.
    EXPECT_EQ(options.FontStr, u"Tahoma");
    EXPECT_EQ(kept.myowntitle, u"Your company name can go here");
}

// The title box is wide enough for the whole title: measured on its
// screenshot, the ink spans the full text and not just its end.
TEST(PrintSetupDialog, TheTitleBoxShowsItsWholeText)
{
    for (const QString& title : {QStringLiteral("Your company name can go here"),
             QStringLiteral("Norbrook Water Laboratory, Quality Control")}) {
        SCOPED_TRACE(title.toStdString());
        TPrintOptions options;
        options.myowntitle = title;
        TfrmPrintSetup dialog;
        dialog.LoadOptions(options);
        dialog.show();
        QLineEdit& box = *dialog.edtTitel;
        // With the cursor at the end, a box too narrow would scroll and show only the end of the
        // title.
        box.setCursorPosition(int(title.size())); // as after typing: the end in view
        const QImage image = box.grab().toImage();
        int left = image.width();
        int right = -1;
        // Ink is pixels darker than gray 100, three pixels inside the frame; its span must reach
        // the text's width, less four pixels.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 3; x < image.width() - 3; ++x) // inside the frame
                if (qGray(image.pixel(x, y)) < 100) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        const int textWidth = box.fontMetrics().horizontalAdvance(title);
        EXPECT_GE(right - left + 1, textWidth - 4) << "box " << box.width() << ", text " << textWidth;
    }
}

TEST_F(MainWindow, AWorkbookOpensWithItsValuesMergedBlocksAndLooks)
{
    // The corpus is optional; without it the test is skipped.
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    auto window = start();
    // The Excel filter keeps the workbook's first row as grid row 1 instead of making it the
    // header.
    window->viewer().setOpenFilter(QStringLiteral("Excel Files (*.xls)")); // the first row stays a row
    window->OpenResultFile(xls_test::corpusDir() + QStringLiteral("/files/calamine-merge_cells.xls"));
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"calamine-merge_cells.xls");
    EXPECT_EQ(grid.Cells(1, 1), u"Row Merge");
    EXPECT_EQ(grid.Cells(3, 1), u"Not Merged");
    EXPECT_EQ(grid.Cells(1, 2), u"Column Merge");
    EXPECT_EQ(grid.Cells(2, 2), u"Chunk Merged");
    // QRect(1, 1, 2, 1): the block starts at column 1, row 1, and spans two columns of one row.
    EXPECT_EQ(grid.Sheet().mergedBlock(1, 1), QRect(1, 1, 2, 1));
    EXPECT_TRUE(grid.IsMergedCell(1, 2));
    EXPECT_FALSE(grid.IsMergedCell(3, 1));
    EXPECT_EQ(grid.Alignments(1, 1), platform::TAlignment::taCenter); // the merged block is centred
    EXPECT_EQ(grid.Alignments(3, 1), platform::TAlignment::taLeftJustify);
    EXPECT_EQ(grid.Colors(3, 1), QColor(Qt::white));
    EXPECT_EQ(grid.FontColors(3, 1), QColor(Qt::black));
    EXPECT_EQ(grid.FontNames(3, 1), u"Calibri");
    EXPECT_GT(grid.ColWidths(3), 40); // sized to "Not Merged"
    EXPECT_TRUE(dialogs_->shown().empty());
}

// A picture anchored in the first row of a workbook, whose texts become the
// header, stays in the first row of the grid instead of being lost.
TEST_F(MainWindow, APictureInTheWorkbooksFirstRowStaysWhenThatRowBecomesTheHeader)
{
    if (xls_test::corpusDir().isEmpty())
        GTEST_SKIP() << xls_test::corpusMissing();
    const QString book = xls_test::corpusDir() + QStringLiteral("/files/calamine-picture.xls");
    // Lists the columns of a row whose cell holds a picture.
    auto picturesIn = [](const platform::TDataGrid& grid, int row) {
        QList<int> cols;
        for (int c = 0; c < grid.ColCount(); ++c)
            if (grid.CellPicture(c, row))
                cols << c;
        return cols;
    };
    auto window = start();
    // The first row stays a row: where the import puts the picture.
    window->viewer().setOpenFilter(QStringLiteral("Excel Files (*.xls)"));
    window->OpenResultFile(book);
    const QList<int> imported = picturesIn(*window->WorkBookGrid8, 1);
    ASSERT_FALSE(imported.isEmpty()) << "the workbook's picture is not in its first row";
    const QRect block = window->WorkBookGrid8->Sheet().mergedBlock(imported.front(), 1);

    // The DDE filter turns the workbook's first row into the header row 0; the picture must still
    // be found in row 1, not in row 0.
    window->viewer().setOpenFilter(QStringLiteral("DDE Files (*.dde)")); // the first row becomes the header
    window->InsertWorksheetClick();
    window->OpenResultFile(book);
    platform::TDataGrid& grid = *window->WorkBookGrid8;
    EXPECT_EQ(picturesIn(grid, 1), imported);
    EXPECT_TRUE(picturesIn(grid, 0).isEmpty());
    // A merged block that reached past the first row loses that row, so its height drops by one.
    if (block.height() > 1) {
        EXPECT_EQ(grid.Sheet().mergedBlock(imported.front(), 1).height(), block.height() - 1);
    }
}

TEST_F(MainWindow, AFileThatFailsShowsTheReadersMessageAndItsPath)
{
    // A workbook whose worksheet holds a second BOF: its records are damaged.
    using namespace xls_test;
    const QByteArray boundSheet = record(0x0085, u32(0) + u16(0) + biffString("S", 1));
    const QByteArray damaged = compoundFileWith(bof(0x0005) + boundSheet + eof() + bof(0x0010) + bof(0x0010) + eof());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        // A message that names the file is shown as it stands.
        {"plain.xls", "plain text, not a workbook at all, long enough to be read", "The file \"%1\" is invalid"},
        {"damaged.xls", damaged, "Error reading Excel records. File invalid"},
        {"empty.csv", "\xEF\xBB\xBF", "File is empty"},
    };
    auto window = start();
    for (const auto& c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        window->openDialog = [&](QString& fileName, QString&) {
            fileName = path;
            return true;
        };
        dialogs_->clear();
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == u"&Open...")
                action->trigger();
        ASSERT_EQ(dialogs_->texts().size(), 1) << c.name;
        const QString message = QString::fromUtf8(c.message);
        // A message holding "%1" already names the file and is shown with the path put in; any
        // other gets the path on a line of its own.
        EXPECT_EQ(dialogs_->texts()[0], message.contains(u"%1") ? message.arg(path) : message + u'\n' + path) << c.name;
        EXPECT_EQ(window->GridWorkbook1->SheetName(0), u"Sheet 1") << c.name;
    }
}
