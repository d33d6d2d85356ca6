// Save As through a real office: the grids go to the office installed by the
// set-up script and the saved workbooks are read back with the suite's own
// workbook reader. One office is started for the whole program and shared by
// the tests that expect one already running; one test lets the save start
// its own.

#include "UnitTabrix.h"
#include "export/ExcelExport.h"
#include "export/OfficeAutomation.h"
#include "export/OfficeLockFile.h"
#include "export/OfficeProcess.h"

#include "workbook/UXlsFile.h"
#include "core/Exception.h"
#include "grid/TDataGrid.h"
#include "testing/LoggedWarnings.h"
#include "testing/QtPrinters.h"
#include "ui/DialogService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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

// A folder this user cannot write into while the object lives: without
// write permission, or, for the superuser whom permissions do not stop,
// marked unchangeable.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder)
        : folder_(folder)
    {
        if (::geteuid() != 0) {
            made_ = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        made_ = setImmutable(true);
    }
    ~UnwritableFolder() { undo(); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool made() const { return made_; }
    void undo()
    {
        if (!made_)
            return;
        if (::geteuid() != 0)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            setImmutable(false);
        made_ = false;
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString folder_;
    bool made_ = false;
};

// A small disk of its own mounted on a folder and filled up while the object
// lives (mounting needs the superuser).
class FullDisk {
public:
    explicit FullDisk(const QString& folder)
        : folder_(folder)
    {
        mounted_ = QDir().mkpath(folder)
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_)
            return;
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return folder_ + QStringLiteral("/filler"); }
    QString folder_;
    bool mounted_ = false;
};

QString thisLogin()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The message of the exception a save ends in; nothing when it succeeded.
std::optional<QString> saveRefusal(platform::TDataGrid& grid, const QString& target, const OfficeSettings& settings)
{
    try {
        ExportToExcel(grid.Sheet(), grid.CsvOptions(), target, settings);
        return std::nullopt;
    } catch (const platform::Exception& e) {
        return e.message();
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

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
        ExportToExcel(grid->Sheet(), grid->CsvOptions(), saved, *running_);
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
        ExportToExcel(grid->Sheet(), grid->CsvOptions(), path("too-wide.xls"), nowhere);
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
    EXPECT_EQ(saveRefusal(*grid, path("a.xls"), missing), QStringLiteral("Excel OLE server not found"))
        << "without an office";

    missing.program = QStringLiteral("soffice");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "");
    EXPECT_EQ(saveRefusal(*grid, this->path("b.xls"), missing), QStringLiteral("Excel OLE server not found"))
        << "with an empty PATH";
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
        const std::optional<QString> refusal = saveRefusal(*grid, target, *running_);
        EXPECT_TRUE(refusal && refusal->startsWith(QStringLiteral("Cannot save \"%1\": ").arg(target)))
            << refusal.value_or(QStringLiteral("a failed save looked like success: ") + target).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("missing-folder")));
    EXPECT_TRUE(QFileInfo(path("folder.xls")).isDir());
}

// A failure the office reports for a cause the file system does not show
// (here a name longer than the file system takes) is told in words; the
// office's own text goes to the log. The same sheet then saves under a
// shorter name.
TEST_F(OfficeSave, AnOfficeFailureOfNoKnownCauseIsToldInWords)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    const QString target = dir_.filePath(QString(300, u'n') + QStringLiteral(".xls"));
    QStringList logged;
    std::optional<QString> refusal;
    {
        const testing_support::LoggedWarnings warnings;
        refusal = saveRefusal(*grid, target, *running_);
        logged = warnings.warnings();
    }
    EXPECT_EQ(refusal.value_or(QStringLiteral("saved")),
        QStringLiteral("Cannot save \"%1\": the office could not store the workbook.").arg(target));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Saving %1: Cannot save \"%1\": ").arg(target)))
        << logged[0].toStdString();
    EXPECT_EQ(saveRefusal(*grid, path("short.xls"), *running_), std::nullopt);
    EXPECT_EQ(SavedSheet(path("short.xls")).value(1, 1), QVariant(QStringLiteral("x")));
}

TEST_F(OfficeSave, AnOfficeStartedForTheSaveIsEndedAfterIt)
{
    OfficeSettings own;
    own.pipeName = uniquePipe("own");
    own.profileFolder = profiles_->filePath(QStringLiteral("own"));
    auto grid = viewerGrid(3, 4);
    grid->SetCells(2, 3, QStringLiteral("42"));
    const QString saved = path("own.xls");
    ExportToExcel(grid->Sheet(), grid->CsvOptions(), saved, own);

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
        EXPECT_EQ(saveRefusal(*grid, target, settings),
            QStringLiteral("Cannot save \"%1\": the office did not answer").arg(target));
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
    const std::optional<QString> refusal = saveRefusal(grid, dir.filePath(QStringLiteral("a.xls")), settings);
    EXPECT_TRUE(refusal && refusal->contains(u"another user"))
        << refusal.value_or(QStringLiteral("a pipe of another user was used")).toStdString();
    QFile::remove(socket);
    EXPECT_FALSE(OfficePipeOwnedByOtherUser(pipe));
}

// The way back after each failure: once its cause is gone, the same save
// goes through.
TEST_F(OfficeSave, AFolderWithoutWritePermissionIsNamed)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    const QString folder = path("read-only");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/result.xls");
    UnwritableFolder unwritable(folder);
    if (!unwritable.made())
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    EXPECT_EQ(saveRefusal(*grid, target, *running_),
        QStringLiteral("Cannot save \"%1\": you have no permission to write in the folder \"%2\".")
            .arg(target, folder));
    unwritable.undo();
    ExportToExcel(grid->Sheet(), grid->CsvOptions(), target, *running_);
    EXPECT_EQ(SavedSheet(target).value(1, 1), QVariant(QStringLiteral("x")));
}

TEST_F(OfficeSave, AFullDiskIsNamed)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    FullDisk disk(path("small-disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here";
    const QString target = path("small-disk/result.xls");
    EXPECT_EQ(
        saveRefusal(*grid, target, *running_), QStringLiteral("Cannot save \"%1\": the disk is full.").arg(target));
    disk.makeRoom();
    ExportToExcel(grid->Sheet(), grid->CsvOptions(), target, *running_);
    EXPECT_EQ(SavedSheet(target).value(1, 1), QVariant(QStringLiteral("x")));
}

// The office's lock file beside the workbook says who holds it.
TEST_F(OfficeSave, AFileOpenInAnotherProgramIsNamedWithWhoHoldsIt)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("x"));
    const struct {
        const char* lock;
        const char* holder;
    } cases[] = {
        {"Maria Lopez,mlopez,lab-pc-3,01.01.2026 10:00,file:///home/mlopez/.config/office/4;",
            " (Maria Lopez on lab-pc-3)"},
        {",mlopez,lab\\,3,01.01.2026 10:00,file:///home/mlopez/.config/office/4;", " (mlopez on lab,3)"},
        {",,,,;", ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case its own name: the running office keeps each saved workbook open.
        const QString target = dir_.filePath(QStringLiteral("held-%1.xls").arg(++i));
        writeFile(target, "held by another program");
        writeFile(OfficeLockPath(target), c.lock);
        EXPECT_EQ(saveRefusal(*grid, target, *running_),
            QStringLiteral("Cannot save \"%1\": the file is open in another program%2; close it there and save again.")
                .arg(target, QString::fromUtf8(c.holder)))
            << c.lock;
        // The other program closes it.
        ASSERT_TRUE(QFile::remove(OfficeLockPath(target)));
        ExportToExcel(grid->Sheet(), grid->CsvOptions(), target, *running_);
        EXPECT_EQ(SavedSheet(target).value(1, 1), QVariant(QStringLiteral("x"))) << c.lock;
    }
}

// A lock file of this user on this host that no office holds any more (its
// office crashed) would block the save for ever: the user is told, and the
// save goes ahead.
TEST_F(OfficeSave, ALockLeftByAnEndedOfficeOfThisUserGivesWayWithANotice)
{
    const QString target = path("left-locked.xls");
    writeFile(target, "saved before the office crashed");
    writeFile(OfficeLockPath(target),
        QStringLiteral(",%1,%2,01.01.2026 10:00,file:///elsewhere/profile;")
            .arg(thisLogin(), QSysInfo::machineHostName())
            .toUtf8());

    platform::ScopedScriptedDialogs dialogs;
    const std::unique_ptr<TfrmTabrix> viewer = viewerOnTheRunningOffice();
    viewer->WorkBookGrid8->SetCells(1, 1, QStringLiteral("after"));
    viewer->saveDialog = [&](QString& fileName) {
        fileName = target;
        return true;
    };
    viewer->FileSaveAs1Accept();
    EXPECT_EQ(dialogs->texts(),
        QStringList{QStringLiteral("\"%1\" was still locked by an office of yours that is no longer running; the "
                                   "lock is removed and the save goes ahead.")
                        .arg(target)});
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown().front().kind, platform::DialogKind::Information);
    EXPECT_EQ(SavedSheet(target).value(1, 1), QVariant(QStringLiteral("after")));
}

// The same user's lock, but an office still holds the workbook: it is not
// taken from that office.
TEST_F(OfficeSave, AWorkbookARunningOfficeOfThisUserHoldsIsNotTakenFromIt)
{
    auto grid = viewerGrid(3, 3);
    grid->SetCells(1, 1, QStringLiteral("first"));
    const QString target = path("held-by-office.xls");
    ExportToExcel(grid->Sheet(), grid->CsvOptions(), target, *running_); // the running office keeps it open
    ASSERT_TRUE(DocumentHeldOpen(target));
    const std::optional<OfficeLock> held = ReadOfficeLock(target);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->login, thisLogin());

    OfficeSettings own;
    own.pipeName = uniquePipe("second");
    own.profileFolder = profiles_->filePath(QStringLiteral("second"));
    grid->SetCells(1, 1, QStringLiteral("second"));
    EXPECT_EQ(saveRefusal(*grid, target, own),
        QStringLiteral("Cannot save \"%1\": the file is open in another program (%2 on %3); close it there and save "
                       "again.")
            .arg(target, held->user(), held->host))
        << "a workbook held by another office is not saved over";
    EXPECT_TRUE(QFile::exists(OfficeLockPath(target)));
    EXPECT_EQ(SavedSheet(target).value(1, 1), QVariant(QStringLiteral("first")));
}
