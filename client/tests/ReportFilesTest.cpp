// Report dates and names, the targets of received files, their storage and
// the start of the programs that show them.
#include "DatePickerDlg.h"
#include "ExecuteProgram.h"
#include "ReceivedFiles.h"
#include "ReportNaming.h"

#include "core/Exception.h"
#include "testing/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

// Fixed day passed as "today" to every date computation below, so the expected names do not depend
// on the clock.
const QDate March10(2024, 3, 10);

// Temporary application folder with Reports and Calibration subfolders, removed together with its
// contents when the QTemporaryDir member is destroyed.
struct Folder {
    Folder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Reports"));
        QDir(dir.path()).mkpath(QStringLiteral("Calibration"));
    }
    // Ends with a slash because subfolder and file names are appended to it directly, e.g. app() +
    // "Reports/".
    QString app() const { return dir.path() + QLatin1Char('/'); }
    QString reports() const { return app() + QStringLiteral("Reports/"); }
    // The open is not checked, so a path in a missing folder is silently left uncreated.
    void touch(const QString& path, const QByteArray& content = "x") const
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // empty content.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// The sink lambda captures this, so the Log must outlive every call that may log through the sink.
struct Log {
    TLogLine sink()
    {
        return [this](const QString& line) { lines << line; };
    }
    QStringList lines;
};

} // namespace

TEST(ReportNaming, PeriodsEndTodayAndNameTheFile)
{
    struct Case {
        TDataPeriod period;
        QDate from;
        const char* base;
    };
    // From is today minus (days - 1): TwoDays gives the 9th and SevenDays the 4th. The name is T
    // plus both dates as yyMMdd, joined by an underscore. Across the year, January 3 minus six
    // days is December 28, 2023, hence T231228_240103.
    for (const Case& c : {Case{TDataPeriod::Today, March10, "T240310_240310"},
             Case{TDataPeriod::TwoDays, QDate(2024, 3, 9), "T240309_240310"},
             Case{TDataPeriod::SevenDays, QDate(2024, 3, 4), "T240304_240310"}}) {
        const TReportPeriod dates = PeriodDates(c.period, March10);
        EXPECT_EQ(dates.From, c.from);
        EXPECT_EQ(dates.To, March10);
        EXPECT_EQ(ReportBaseName(dates), QString::fromLatin1(c.base));
    }
    // Across a year's end.
    EXPECT_EQ(ReportBaseName(PeriodDates(TDataPeriod::SevenDays, QDate(2024, 1, 3))), QStringLiteral("T231228_240103"));
}

TEST(ReportNaming, TheRequestSendsBothDatesInTheShortDateFormat)
{
    const TReportPeriod week = PeriodDates(TDataPeriod::SevenDays, March10);
    // Both dates are joined by a semicolon in the given short date format. US English gives
    // month/day/four-digit year without padding, and German gives padded day.month.two-digit year.
    EXPECT_EQ(ReportDates(week, platform::FormatSettings::englishUS()), QStringLiteral("3/4/2024;3/10/2024"));
    EXPECT_EQ(ReportDates(week, platform::FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")))),
        QStringLiteral("04.03.24;10.03.24"));
}

// A free name is base.ext. Once it is taken, " [n]" goes before the extension with n starting at
// 2, so with two files present the next name is [3].
TEST(ReportNaming, ATakenNameIsCountedFromTwo)
{
    Folder folder;
    const QString base = QStringLiteral("T240304_240310");
    const QString first = FreeReportName(folder.reports(), base, QStringLiteral("dde"));
    EXPECT_EQ(first, folder.reports() + QStringLiteral("T240304_240310.dde"));
    folder.touch(first);
    const QString second = FreeReportName(folder.reports(), base, QStringLiteral("dde"));
    EXPECT_EQ(second, folder.reports() + QStringLiteral("T240304_240310 [2].dde"));
    folder.touch(second);
    EXPECT_EQ(NextFreeReportName(folder.reports(), base, QStringLiteral("dde")),
        folder.reports() + QStringLiteral("T240304_240310 [3].dde"));
    // Another extension is a name of its own.
    EXPECT_EQ(FreeReportName(folder.reports(), base, QStringLiteral("dat")),
        folder.reports() + QStringLiteral("T240304_240310.dat"));
}

// Each period choice is counted back from the day given to the constructor. So TwoDays after
// SevenDays gives the 9th, not a date relative to the previous choice.
TEST(DatePicker, TheDatesFollowThePeriodAndTheFormatGivesTheExtension)
{
    TfrmDatePicker dialog(nullptr, March10);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Report Dates Picker"));
    EXPECT_EQ(dialog.size(), QSize(314, 238));
    EXPECT_EQ(dialog.period().From, March10);
    EXPECT_EQ(dialog.period().To, March10);
    EXPECT_EQ(dialog.formatExtension(), QStringLiteral("dat"));
    // Both date pickers are looked up by object name, and both start disabled.
    const QList<QWidget*> pickers
        = {dialog.findChild<QWidget*>(QStringLiteral("dtpFrom")), dialog.findChild<QWidget*>(QStringLiteral("dtpTo"))};
    for (QWidget* picker : pickers)
        EXPECT_FALSE(picker->isEnabled());

    dialog.selectPeriod(TDataPeriod::SevenDays);
    dialog.selectFormat(1);
    EXPECT_EQ(dialog.period().From, QDate(2024, 3, 4));
    EXPECT_EQ(dialog.period().To, March10);
    EXPECT_EQ(dialog.formatExtension(), QStringLiteral("dde"));
    dialog.selectPeriod(TDataPeriod::TwoDays);
    EXPECT_EQ(dialog.period().From, QDate(2024, 3, 9));
}

// requestReport returns the target path at once. The calibration that arrives in between goes to
// Calibration under its own name and leaves the pending request to the report that follows.
TEST(ReceivedFiles, ACalibrationBetweenARequestAndItsReportKeepsItsOwnFile)
{
    Folder folder;
    TReceivedFileTargets targets(folder.app());
    Log log;
    const QString report = targets.requestReport(QStringLiteral("T240304_240310"), QStringLiteral("dde"));
    ASSERT_TRUE(ReceiveFileResource(QStringLiteral("Calibration.lib"), "[Run 1]\r\n", targets, {}, log.sink()));
    ASSERT_TRUE(ReceiveFileResource(QStringLiteral("Report.dde"), "Sample;Result\r\n", targets, {}, log.sink()));
    EXPECT_EQ(Folder::read(folder.app() + QStringLiteral("Calibration/Calibration.lib")), "[Run 1]\r\n");
    EXPECT_EQ(report, folder.reports() + QStringLiteral("T240304_240310.dde"));
    EXPECT_EQ(Folder::read(report), "Sample;Result\r\n");
}

// Only the first report takes the requested name. Later ones are named from the date passed as
// today (T240310_240310) and get [2] when that name exists, so no earlier file is overwritten.
TEST(ReceivedFiles, AReportWithoutARequestOfItsOwnNeverReplacesAFile)
{
    Folder folder;
    TReceivedFileTargets targets(folder.app());
    Log log;
    const QString requested = targets.requestReport(QStringLiteral("T240304_240310"), QStringLiteral("dde"));
    ReceiveFileResource(QStringLiteral("Report.dde"), "first", targets, {}, log.sink(), March10);
    ReceiveFileResource(QStringLiteral("Report.dde"), "second", targets, {}, log.sink(), March10);
    ReceiveFileResource(QStringLiteral("Report.dde"), "third", targets, {}, log.sink(), March10);
    EXPECT_EQ(Folder::read(requested), "first");
    EXPECT_EQ(Folder::read(folder.reports() + QStringLiteral("T240310_240310.dde")), "second");
    EXPECT_EQ(Folder::read(folder.reports() + QStringLiteral("T240310_240310 [2].dde")), "third");

    // A requested name that a file took meanwhile is counted afresh.
    const QString taken = targets.requestReport(QStringLiteral("T240301_240301"), QStringLiteral("dat"));
    // The requested name is only reserved, not created. A file written there before the report
    // arrives makes the report move on to [2].
    folder.touch(taken, "someone else's");
    ReceiveFileResource(QStringLiteral("Report.dat"), "report", targets, {}, log.sink(), March10);
    EXPECT_EQ(Folder::read(taken), "someone else's");
    EXPECT_EQ(Folder::read(folder.reports() + QStringLiteral("T240301_240301 [2].dat")), "report");
    // A report of the other format does not use the pending request.
    EXPECT_FALSE(ReceiveFileResource(QStringLiteral("Report.txt"), "x", targets, {}, log.sink()));
}

// Without the subfolders both writes fail. Each failure is logged with its full target path and
// thrown as TFileNotStored.
TEST(ReceivedFiles, AFileThatCannotBeWrittenIsLoggedRaisedAndStartsNothing)
{
    QTemporaryDir bare; // neither "Reports" nor "Calibration"
    const QString app = bare.path() + QLatin1Char('/');
    // A plain file with the dde viewer's program name, which the final listing expects to be the
    // only entry, so neither subfolder was created.
    QFile tabrix(app + QStringLiteral("Tabrix"));
    ASSERT_TRUE(tabrix.open(QIODevice::WriteOnly));
    tabrix.close();
    TReceivedFileTargets targets(app);
    Log log;
    targets.requestReport(QStringLiteral("T240310_240310"), QStringLiteral("dde"));
    EXPECT_THROW(ReceiveFileResource(QStringLiteral("Report.dde"), "data", targets, {}, log.sink()), TFileNotStored);
    EXPECT_THROW(
        ReceiveFileResource(QStringLiteral("Calibration.cal"), "data", targets, {}, log.sink()), TFileNotStored);
    // Exactly two lines: one create failure per file and nothing more.
    ASSERT_EQ(log.lines.size(), 2) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(
        log.lines[0].startsWith(QStringLiteral("Cannot create file \"%1Reports/T240310_240310.dde\".").arg(app)))
        << log.lines[0].toStdString();
    EXPECT_TRUE(
        log.lines[1].startsWith(QStringLiteral("Cannot create file \"%1Calibration/Calibration.cal\".").arg(app)));
    EXPECT_EQ(QDir(app).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Tabrix"});
}

// The existing report must survive a failed overwrite, and no second file may be left beside it.
TEST(ReceivedFiles, AWriteThatFailsHalfWayLeavesNoPartialFile)
{
    Folder folder;
    const QString path = folder.reports() + QStringLiteral("T240310_240310.dde");
    folder.touch(path, "the earlier report");
    // A file size limit plays a full disk: writes past 1 MiB fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process. The saved limits are restored after the write.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // 1,049,576 bytes, just past 1 MiB, so the 3 MiB write fails partway rather than at its start.
    limited.rlim_cur = 1048576 + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString failure;
    try {
        StoreReceivedFile(QByteArray(3 * 1048576, 'r'), path);
    } catch (const platform::Exception& e) {
        failure = e.message();
    }
    // Restored before the second write, which at 2 MiB plus 20 bytes would otherwise hit the limit
    // too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Cannot write file \"%1\".").arg(path))) << failure.toStdString();
    EXPECT_EQ(Folder::read(path), "the earlier report");
    // Only the one report is listed, so the failed write left nothing behind in the folder.
    EXPECT_EQ(QDir(folder.reports()).entryList(QDir::Files), QStringList{"T240310_240310.dde"});

    // Without the limit the whole content arrives, block by block.
    const QByteArray content = QByteArray(2 * 1048576 + 17, 'a') + "end";
    StoreReceivedFile(content, path);
    EXPECT_EQ(Folder::read(path), content);
}

// Each program path is the application folder plus a fixed name per kind. The file path is wrapped
// in double quotes so its spaces and brackets stay one argument.
TEST(ReceivedFiles, EachKindStartsItsProgramWithItsParameters)
{
    const QString app = QStringLiteral("/opt/lab/");
    const QString path = QStringLiteral("/opt/lab/Reports/T240304_240310 [2].dde");
    const TViewerStart dde = ViewerFor(TFileKind::ReportDde, app, path, {});
    EXPECT_EQ(dde.program, QStringLiteral("/opt/lab/Tabrix"));
    EXPECT_EQ(dde.parameters, QLatin1Char('"') + path + QLatin1Char('"'));
    EXPECT_EQ(ViewerFor(TFileKind::ReportDat, app, path, {}).program, QStringLiteral("/opt/lab/Pagesmith"));
    // Of the two names given for a library, only the first leads the parameters.
    const TViewerStart lib
        = ViewerFor(TFileKind::CalibrationLib, app, QStringLiteral("/opt/lab/Calibration/Calibration.lib"),
            {QStringLiteral("itVantor"), QStringLiteral("itOrvex")});
    EXPECT_EQ(lib.program, QStringLiteral("/opt/lab/Quorbit"));
    EXPECT_EQ(lib.parameters, QStringLiteral("itVantor \"/opt/lab/Calibration/Calibration.lib\""));
    // With an empty list the leading item is empty, so the parameters start with the separating
    // space.
    EXPECT_EQ(ViewerFor(TFileKind::CalibrationCal, app, QStringLiteral("/c.cal"), {}).parameters,
        QStringLiteral(" \"/c.cal\""));
    // A PDF report gets an empty program, that is, no viewer.
    EXPECT_TRUE(ViewerFor(TFileKind::ReportPdf, app, path, {}).program.isEmpty());
}

TEST(ExecuteProgram, ParametersSplitAsACommandLine)
{
    struct Case {
        const char* parameters;
        QStringList arguments;
    };
    for (const Case& c : {
             // Whitespace runs, tabs included, separate arguments and leading ones are dropped,
             // and "" is an empty argument. Inside quotes a doubled quote is a literal quote, so
             // "say ""hi""" becomes say "hi". Quoted and unquoted pieces with no space between
             // them join, so x"y z" becomes xy z.
             Case{"\"/lab/Reports/T240304_240310 [2].dde\"", {"/lab/Reports/T240304_240310 [2].dde"}},
             Case{"itVantor \"/lab/Calibration/Calibration.lib\"", {"itVantor", "/lab/Calibration/Calibration.lib"}},
             Case{" \"/c.cal\"", {"/c.cal"}},
             Case{"a  b\t\"\"", {"a", "b", ""}},
             Case{"\"say \"\"hi\"\"\" x\"y z\"", {"say \"hi\"", "xy z"}},
             Case{"", {}},
         })
        EXPECT_EQ(SplitParameters(QString::fromLatin1(c.parameters)), c.arguments) << c.parameters;
}

// No dde viewer exists in the temporary folder, yet the report is stored and nothing is thrown.
// The log holds the program path, then the quoted parameters.
TEST(ExecuteProgram, AMissingProgramIsOnlyLogged)
{
    Folder folder;
    TReceivedFileTargets targets(folder.app());
    Log log;
    targets.requestReport(QStringLiteral("T240310_240310"), QStringLiteral("dde"));
    ReceiveFileResource(QStringLiteral("Report.dde"), "data", targets, {}, log.sink());
    const QString report = folder.reports() + QStringLiteral("T240310_240310.dde");
    EXPECT_EQ(Folder::read(report), "data");
    EXPECT_EQ(log.lines,
        (QStringList{folder.app() + QStringLiteral("Tabrix"), QLatin1Char('"') + report + QLatin1Char('"')}));
}

TEST(ExecuteProgram, TheProgramStartsDetachedWithItsArgumentsAndNoShell)
{
    Folder folder;
    const QString program = folder.app() + QStringLiteral("Quorbit");
    const QString out = folder.app() + QStringLiteral("arguments.txt");
    // The script writes each argument on its own line to a .tmp file, then moves it into place, so
    // the wait below only ever sees complete output.
    folder.touch(program,
        QStringLiteral(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
            .arg(out)
            .toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Log log;
    // A file name that a shell would take apart.
    const QString library = folder.app() + QStringLiteral("Calibration/$(touch pwned); x.lib");
    // The program starts detached, so this returns before the script has run, and the output file
    // is polled for.
    ExecuteProgram(program, QStringLiteral("itLumet \"%1\"").arg(library), log.sink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, testing_support::kEventWaitCeilingMs));
    // Exactly two lines back means the quoted library name reached the script as one argument,
    // with $( ) and ; unchanged.
    EXPECT_EQ(Folder::read(out), (QStringLiteral("itLumet\n") + library + QLatin1Char('\n')).toUtf8());
    // No such file appeared in the working directory, so no shell ran the command substitution in
    // the name.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}
