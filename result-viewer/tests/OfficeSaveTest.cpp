// Save As through a real office: the grids go to the office installed by the
// set-up script and the saved workbooks are read back with the suite's own
// workbook reader. One office is started for the whole program and shared by
// the tests that expect one already running; one test lets the save start
// its own.

#include "UnitTabrix.h"
#include "export/ExcelExport.h"
#include "export/OfficeAutomation.h"
#include "export/OfficeProcess.h"

#include "workbook/UXlsFile.h"
#include "core/Exception.h"
#include "grid/TDataGrid.h"
#include "ui/DialogService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <csignal>
#include <unistd.h>

using namespace tabrix;

namespace {

QString uniquePipe(const char* role)
{
    return QStringLiteral("tabrix_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(role));
}

std::unique_ptr<OfficeAutomation> waitForOffice(const QString& pipe, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (auto office = OfficeAutomation::connect(pipe))
            return office;
        QThread::msleep(200);
    }
    return nullptr;
}

// A saved workbook's first sheet as the suite's reader sees it.
struct SavedSheet {
    explicit SavedSheet(const QString& path)
    {
        file.Connect();
        file.OpenFile(path);
        file.SetActiveSheet(1);
        file.SelectSheet(1);
    }
    QVariant value(int row, int col) { return file.GetCellValue(row, col); }
    xls::TXLSFile file;
};

class OfficeSave : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            return;
        profiles_ = new QTemporaryDir;
        running_ = new OfficeSettings;
        running_->pipeName = uniquePipe("running");
        running_->profileFolder = profiles_->filePath(QStringLiteral("running"));
        runningOffice_ = OfficeProcess::start(*running_).release();
        if (runningOffice_ && !waitForOffice(running_->pipeName, 90000))
            ADD_FAILURE() << "the shared office did not answer on its pipe";
    }
    static void TearDownTestSuite()
    {
        if (runningOffice_) {
            if (auto office = OfficeAutomation::connect(running_->pipeName))
                office->Quit();
            if (!runningOffice_->waitForExit(20000))
                runningOffice_->kill();
        }
        delete runningOffice_;
        delete running_;
        delete profiles_;
        runningOffice_ = nullptr;
        running_ = nullptr;
        profiles_ = nullptr;
    }

    void SetUp() override
    {
        if (!runningOffice_)
            GTEST_SKIP() << "office tests skipped: no office installed (soffice is not on PATH; "
                            "scripts/setup.sh installs libreoffice-calc-nogui)";
        ASSERT_TRUE(dir_.isValid());
    }

    // A grid as the viewer has it: fixed row 0 and column 0 with headers,
    // the fixed cells not saved.
    static std::unique_ptr<platform::TDataGrid> viewerGrid(int cols, int rows)
    {
        auto grid = std::make_unique<platform::TDataGrid>();
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        grid->CsvOptions().SaveFixedCells = false;
        for (int c = 1; c < cols; ++c)
            grid->SetCells(c, 0, QStringLiteral("header"));
        grid->AutoNumberCol(0);
        return grid;
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // The viewer, shown, with a Config.ini beside it that names the shared
    // office's pipe.
    std::unique_ptr<TfrmTabrix> viewerOnTheRunningOffice() const
    {
        QFile config(dir_.filePath(QStringLiteral("Config.ini")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Office]\r\nPipeName=%1\r\n").arg(running_->pipeName).toUtf8());
        config.close();
        TabrixStart start;
        start.arguments = {QStringLiteral("Tabrix")};
        start.exePath = dir_.path() + u'/';
        auto window = std::make_unique<TfrmTabrix>(start);
        window->show();
        return window;
    }

    static QTemporaryDir* profiles_;
    static OfficeSettings* running_;
    static OfficeProcess* runningOffice_;
    QTemporaryDir dir_;
};

QTemporaryDir* OfficeSave::profiles_ = nullptr;
OfficeSettings* OfficeSave::running_ = nullptr;
OfficeProcess* OfficeSave::runningOffice_ = nullptr;

} // namespace

TEST_F(OfficeSave, SaveAsInTheViewerWritesTheSheetIntoARunningOfficeThatStaysOpen)
{
    platform::ScopedScriptedDialogs dialogs;
    const std::unique_ptr<TfrmTabrix> viewer = viewerOnTheRunningOffice();
    TfrmTabrix& window = *viewer;
    platform::TDataGrid& grid = *window.WorkBookGrid8;
    ASSERT_EQ(grid.ColCount(), 11);
    ASSERT_EQ(grid.RowCount(), 37);
    grid.SetCells(1, 1, QStringLiteral("Sample"));
    grid.SetCells(2, 1, QStringLiteral("1.25"));
    grid.SetCells(3, 2, QStringLiteral("first\r\nsecond"));
    grid.SetCells(10, 36, QStringLiteral("corner"));
    const QString saved = path("viewer.xls");
    window.saveDialog = [&](QString& fileName) {
        fileName = saved;
        return true;
    };
    window.FileSaveAs1Accept();

    SavedSheet sheet(saved);
    EXPECT_EQ(sheet.file.MaxRow(), 36);
    EXPECT_EQ(sheet.file.MaxCol(), 10);
    // Row 0 and column 0 of the grid (letters, row numbers) are not saved.
    EXPECT_EQ(sheet.value(1, 1), QVariant(QStringLiteral("Sample")));
    EXPECT_EQ(sheet.value(1, 2), QVariant(1.25));
    EXPECT_EQ(sheet.value(2, 3), QVariant(QStringLiteral("first\nsecond")));
    EXPECT_EQ(sheet.value(36, 10), QVariant(QStringLiteral("corner")));
    EXPECT_FALSE(sheet.value(2, 1).isValid());

    // The office that was running still runs, with the workbook open.
    const auto office = OfficeAutomation::connect(running_->pipeName);
    ASSERT_TRUE(office);
    EXPECT_TRUE(office->OpenDocumentFiles().contains(QFileInfo(saved).absoluteFilePath()));
}

// A result file's header line is part of the file and is saved as the
// workbook's first row; the column letters of a sheet opened without one are
// not.
TEST_F(OfficeSave, TheFilesHeaderLineIsSavedButNotTheColumnLetters)
{
    QFile result(path("result.dde"));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write("Sample,Mass\r\nBlank,1.5\r\n");
    result.close();

    platform::ScopedScriptedDialogs dialogs;
    const std::unique_ptr<TfrmTabrix> viewer = viewerOnTheRunningOffice();
    TfrmTabrix& window = *viewer;
    for (const bool headerLine : {true, false}) { // the header line, then column letters
        window.openDialog = [&](QString& fileName, QString& filter) {
            fileName = result.fileName();
            filter = headerLine ? QStringLiteral("DDE Files (*.dde)") : QStringLiteral("CSV Files (*.csv)");
            return true;
        };
        window.InsertWorksheetClick();
        window.FileOpen1Accept();
        const QString saved = path(headerLine ? "with-header.xls" : "with-letters.xls");
        window.saveDialog = [&](QString& fileName) {
            fileName = saved;
            return true;
        };
        window.FileSaveAs1Accept();
        SavedSheet sheet(saved);
        if (headerLine) {
            EXPECT_EQ(sheet.value(1, 1), QVariant(QStringLiteral("Sample")));
            EXPECT_EQ(sheet.value(1, 2), QVariant(QStringLiteral("Mass")));
            EXPECT_EQ(sheet.value(2, 2), QVariant(1.5));
        } else {
            EXPECT_EQ(sheet.value(1, 1), QVariant(QStringLiteral("Sample")));
            EXPECT_EQ(sheet.value(2, 1), QVariant(QStringLiteral("Blank")));
        }
    }
}

TEST_F(OfficeSave, WideSheetsFillTheRangeUpToTheirLastColumn)
{
    for (const int exported : {27, 52}) {
        auto grid = viewerGrid(exported + 1, 3);
        for (int c = 1; c <= exported; ++c)
            grid->SetCells(c, 2, QStringLiteral("c%1").arg(c));
        const QString saved = path("wide.xls");
        ExportToExcel(*grid, saved, *running_);
        SavedSheet sheet(saved);
        EXPECT_EQ(sheet.file.MaxCol(), exported);
        EXPECT_EQ(sheet.value(2, exported), QVariant(QStringLiteral("c%1").arg(exported)));
        EXPECT_EQ(sheet.value(2, 1), QVariant(QStringLiteral("c1")));
    }
}

TEST_F(OfficeSave, ASheetLargerThanTheFormatIsRefusedBeforeAnyOfficeIsReached)
{
    auto grid = viewerGrid(703, 2);
    OfficeSettings nowhere;
    nowhere.program = dir_.filePath(QStringLiteral("no-office"));
    nowhere.pipeName = uniquePipe("nowhere");
    try {
        ExportToExcel(*grid, path("too-wide.xls"), nowhere);
        FAIL() << "a sheet of 702 columns was accepted";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains(u"702 columns")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("too-wide.xls")));
}

TEST_F(OfficeSave, WithoutAnOfficeTheSaveReportsTheServerNotFound)
{
    auto grid = viewerGrid(3, 3);
    OfficeSettings missing;
    missing.pipeName = uniquePipe("missing");
    missing.profileFolder = dir_.filePath(QStringLiteral("profile"));

    missing.program = dir_.filePath(QStringLiteral("elsewhere/soffice"));
    try {
        ExportToExcel(*grid, path("a.xls"), missing);
        FAIL() << "no error without an office";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), u"Excel OLE server not found");
    }

    missing.program = QStringLiteral("soffice");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    try {
        ExportToExcel(*grid, this->path("b.xls"), missing);
        ADD_FAILURE() << "no error with an empty PATH";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), u"Excel OLE server not found");
    }
    qputenv("PATH", path);
    EXPECT_FALSE(QFile::exists(this->path("a.xls")));
    EXPECT_FALSE(QFile::exists(this->path("b.xls")));
}

TEST_F(OfficeSave, AFailedSaveIsReportedWithTheFileName)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    ASSERT_TRUE(QDir().mkpath(path("folder.xls")));
    // A folder that does not exist; a name taken by a folder, which the
    // office itself fails on.
    for (const QString& target : {path("missing-folder/result.xls"), path("folder.xls")}) {
        try {
            ExportToExcel(*grid, target, *running_);
            ADD_FAILURE() << "a failed save looked like success: " << target.toStdString();
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot save \"%1\": ").arg(target)))
                << e.message().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path("missing-folder")));
    EXPECT_TRUE(QFileInfo(path("folder.xls")).isDir());
}

TEST_F(OfficeSave, AnOfficeStartedForTheSaveIsEndedAfterIt)
{
    OfficeSettings own;
    own.pipeName = uniquePipe("own");
    own.profileFolder = profiles_->filePath(QStringLiteral("own"));
    auto grid = viewerGrid(3, 4);
    grid->SetCells(2, 3, QStringLiteral("42"));
    const QString saved = path("own.xls");
    ExportToExcel(*grid, saved, own);

    SavedSheet sheet(saved);
    EXPECT_EQ(sheet.value(3, 2), QVariant(42.0));
    EXPECT_FALSE(OfficeAutomation::connect(own.pipeName)) << "the office started for the save still answers";
    // The document was closed before the office ended: no lock file stays
    // to make the office report the workbook as in use later.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral(".~lock.*")}, QDir::Hidden | QDir::Files), QStringList());
}

// A stopped office, attached to or started for the save: every call into it
// is bounded, the save is reported as not answered, and the windows are
// painted meanwhile (events go on being handled while the save waits).
TEST_F(OfficeSave, AnOfficeThatDoesNotAnswerIsReportedAndTheWindowStaysLive)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    auto expectNotAnswered = [&](const OfficeSettings& settings, const QString& target) {
        ticks = 0;
        try {
            ExportToExcel(*grid, target, settings);
            ADD_FAILURE() << "a stopped office looked like success";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot save \"%1\": the office did not answer").arg(target));
        }
        EXPECT_GT(ticks, 0) << "no events were handled while the save waited";
        EXPECT_FALSE(QFile::exists(target));
    };

    // Attached: an office listening on the pipe, then stopped.
    OfficeSettings attached;
    attached.pipeName = uniquePipe("stopped");
    attached.profileFolder = profiles_->filePath(QStringLiteral("stopped"));
    attached.callTimeoutMs = 3000;
    std::unique_ptr<OfficeProcess> stopped = OfficeProcess::start(attached);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(waitForOffice(attached.pipeName, 90000));
    ASSERT_EQ(::kill(-pid_t(stopped->processGroup()), SIGSTOP), 0);
    expectNotAnswered(attached, path("attached.xls"));
    ::kill(-pid_t(stopped->processGroup()), SIGCONT);
    stopped->kill();
    stopped->waitForExit(20000);

    // Started: an office that takes the connection and never answers.
    OfficeSettings own;
    own.program = qEnvironmentVariable("SUITE_BIN_DIR") + QStringLiteral("/../tests/silent_office");
    ASSERT_TRUE(QFileInfo(own.program).isExecutable()) << own.program.toStdString();
    own.pipeName = uniquePipe("silent");
    own.profileFolder = profiles_->filePath(QStringLiteral("silent"));
    own.callTimeoutMs = 3000;
    expectNotAnswered(own, path("started.xls"));
    EXPECT_FALSE(OfficeAutomation::connect(own.pipeName, 3000)) << "the office started for the save still runs";
}

TEST(OfficePipe, APipeMadeByAnotherUserIsNotUsed)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs to hand a file to another user";
    const QString pipe = uniquePipe("squatted");
    const QString socket = OfficePipeSocketPath(pipe);
    QFile squatted(socket);
    ASSERT_TRUE(squatted.open(QIODevice::WriteOnly));
    squatted.close();
    ASSERT_EQ(::chown(QFile::encodeName(socket).constData(), 65534, 65534), 0);
    EXPECT_TRUE(OfficePipeOwnedByOtherUser(pipe));

    platform::TDataGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    OfficeSettings settings;
    settings.pipeName = pipe;
    QTemporaryDir dir;
    try {
        ExportToExcel(grid, dir.filePath(QStringLiteral("a.xls")), settings);
        ADD_FAILURE() << "a pipe of another user was used";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains(u"another user")) << e.message().toStdString();
    }
    QFile::remove(socket);
    EXPECT_FALSE(OfficePipeOwnedByOtherUser(pipe));
}
