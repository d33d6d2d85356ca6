// A report and a calibration from the simulated server reach the real
// viewer programs that Farlink starts beside itself.
#include "ClientWindowDriver.h"
#include "ReportNaming.h"

#include "sim/InstrumentServer.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The port slots of these tests, kept in one place.
constexpr int ReportSlot = 90;
// Each test uses its own loopback slot, so the two sessions never share a port.
constexpr int CalibrationSlot = 91;

class ViewerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary folders must have been created before any path is built from them.
        ASSERT_TRUE(app_.isValid() && runtime_.isValid());
        QDir folder(app_.path());
        // The client writes reports to Reports/ and the calibration library to Calibration/ under
        // its AppPath, as the paths in the tests show.
        folder.mkpath(QStringLiteral("Reports"));
        folder.mkpath(QStringLiteral("Calibration"));
        // The viewers beside the client, as in an installation.
        for (const char* program : {"Tabrix", "Quorbit"}) {
            const QString built = testing_support::binDir() + QLatin1Char('/') + QLatin1String(program);
            ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
            // Links to the built viewers are placed in the temporary application folder, because
            // the log checks at 510 and 528 expect them to be started from app().
            ASSERT_TRUE(QFile::link(built, folder.filePath(QLatin1String(program))));
        }
        // The started viewers note what they open, grab their window once and
        // end by themselves.
        qputenv("SUITE_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("SUITE_TRACE_FILE", trace().toUtf8());
        qputenv("SUITE_SCREENSHOT", screenshot().toUtf8());
        qputenv("SUITE_SCREENSHOT_QUIT", "1");
        qputenv("SUITE_SCREENSHOT_DELAY_MS", "1000");
    }
    // The variables are removed so that later tests do not start viewers in screenshot mode.
    void TearDown() override
    {
        for (const char* name : {"SUITE_RUNTIME_DIR", "SUITE_TRACE_FILE", "SUITE_SCREENSHOT", "SUITE_SCREENSHOT_QUIT",
                 "SUITE_SCREENSHOT_DELAY_MS"})
            qunsetenv(name);
        // Give a viewer that is still grabbing its window the time to end.
        (void)QTest::qWaitFor([&] { return QFile::exists(screenshot()); }, kEventWaitCeilingMs);
    }

    // The trailing slash lets the tests append relative paths such as "Reports/" directly.
    QString app() const { return app_.path() + QLatin1Char('/'); }
    QString trace() const { return runtime_.filePath(QStringLiteral("trace.txt")); }
    QString screenshot() const { return runtime_.filePath(QStringLiteral("viewer.png")); }
    QStringList traced() const
    {
        // A trace file that has not been written yet yields an empty list, so the waits keep
        // polling until a viewer writes one.
        QFile file(trace());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // A simulated server and a client of this folder, connected.
    struct Connected {
        // The server is declared before the client and so is constructed first, but it starts
        // listening only after the client exists.
        Connected(int slot, const QString& app)
            : server([&] {
                sim::ServerOptions options;
                options.tethering = loopbackSettings(slot);
                options.managerText = QStringLiteral("Instrument Simulator");
                // A tick of zero seconds is passed to the simulated server.
                options.tickSeconds = 0;
                return options;
            }())
            , client(slot, [&](TClientSettings& settings) {
                // Pointing both folders at the temporary application folder keeps the report, the
                // library and the viewer links together.
                settings.AppPath = app;
                settings.LayoutFolder = app;
            })
        {
            server.start();
        }
        sim::InstrumentServer server;
        ClientWindowDriver client;
    };

    QTemporaryDir app_;
    QTemporaryDir runtime_;
    platform::ScopedScriptedDialogs dialogs_;
};

} // namespace

TEST_F(ViewerProcess, ARequestedReportOpensInTabrix)
{
    Connected session(ReportSlot, app());
    ASSERT_TRUE(session.client.showAndWaitForServers());
    ASSERT_TRUE(session.client.connectTo(0));

    const TReportPeriod week = PeriodDates(TDataPeriod::SevenDays, QDate::currentDate());
    session.client.window().requestReport(week, QStringLiteral("dde"));
    // The expected path joins the Reports folder, the period's base name and the format passed at
    // 502.
    const QString report = app() + QStringLiteral("Reports/") + ReportBaseName(week) + QStringLiteral(".dde");
    EXPECT_EQ(session.client.window().reportTarget(), report);
    const QString opened = QStringLiteral("opened %1 into sheet 1").arg(report);
    // On a timeout, both the viewer trace and the client's event log are printed to show which
    // side stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced().contains(opened); }, kEventWaitCeilingMs))
        << traced().join('\n').toStdString() << "\n"
        << session.client.window().eventLogLines().join('\n').toStdString();
    EXPECT_GT(QFileInfo(report).size(), 0);
    EXPECT_TRUE(session.client.logHas(app() + QStringLiteral("Tabrix")));
    // The report path is quoted on the viewer's command line.
    EXPECT_TRUE(session.client.logHas(QLatin1Char('"') + report + QLatin1Char('"')));
}

TEST_F(ViewerProcess, ACalibrationLibraryReachesQuorbit)
{
    Connected session(CalibrationSlot, app());
    ASSERT_TRUE(session.client.showAndWaitForServers());
    ASSERT_TRUE(session.client.connectTo(0));
    // The calibration request needs an instrument type, which arrives from the server after
    // connecting.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !session.client.window().instrumentTypes().isEmpty(); }, kEventWaitCeilingMs));
    const QString type = session.client.window().instrumentTypes().front();

    session.client.window().CalibrationClick(false);
    const QString library = app() + QStringLiteral("Calibration/Calibration.lib");
    // Quorbit's parameters are the instrument type followed by the quoted library path.
    const QString parameters = type + QStringLiteral(" \"") + library + QLatin1Char('"');
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.client.logHas(parameters); }, kEventWaitCeilingMs))
        << session.client.window().eventLogLines().join('\n').toStdString();
    EXPECT_TRUE(session.client.logHas(app() + QStringLiteral("Quorbit")));
    EXPECT_GT(QFileInfo(library).size(), 0);
    // The real viewer started: it grabs its window and ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(screenshot()); }, kEventWaitCeilingMs));
}
