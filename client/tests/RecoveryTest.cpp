// The way back, in the real window with the simulated server: from a damaged
// layout file, from a server started after the client, from a full report
// folder; and the keyboard, a second client's tables and the settings file.
#include "ClientWindowDriver.h"
#include "OpenWindowFixture.h"
#include "ServerProgram.h"
#include "SimulatorFixture.h"

#include "DockLayoutFile.h"
#include "ReportNaming.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

using platform::DialogKind;

// Port slots of these tests: 20 to 23; the windows that meet no server
// count from 24.
constexpr int DamagedLayoutSlot = 20;
// The simulator and the clients of one test share its slot, so they find each other.
constexpr int LateServerSlot = 21;
constexpr int FullFolderSlot = 22;
constexpr int TwoClientsSlot = 23;
// Also the slot of the window that writes a sound layout; the keyboard test takes the next one.
constexpr int KeyboardWindowSlot = 24;

// An ASSERT here returns from this helper only; the calling test goes on after a failed write.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A file that cannot be opened reads as empty, which the callers' size and parse checks then
// catch.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

} // namespace

TEST(FarlinkRecovery, ADamagedLayoutFileGivesTheDefaultLayoutAndConnectStillGoesOnline)
{
    // A layout file written by a sound close, cut short; and plain garbage.
    QByteArray sound;
    {
        // A window with no server writes current.xml on close; its content is the sound file that
        // gets cut.
        QTemporaryDir folder;
        platform::ScopedScriptedDialogs dialogs;
        TfrmMain window(nextWindowSettings(folder.path(), KeyboardWindowSlot));
        window.show();
        window.close();
        sound = readFile(folder.filePath(QStringLiteral("current.xml")));
    }
    // Over 100 bytes, so its first half is still a real, non-empty cut.
    ASSERT_GT(sound.size(), 100);
    SimulatedServer simulator(simulatorOptions(DamagedLayoutSlot));
    // Each damaged file gets a fresh client and dialog script, against the one simulator.
    for (const QByteArray& damaged : {QByteArray("<<garbage>>\n"), sound.left(sound.size() / 2)}) {
        platform::ScopedScriptedDialogs dialogs;
        ClientWindowDriver client(DamagedLayoutSlot, slowDiscovery);
        const QString current = client.window().layoutFolder() + QStringLiteral("current.xml");
        // Written before the window is shown, so the window finds it damaged when it loads its
        // layout.
        writeFile(current, damaged);

        ASSERT_TRUE(client.showAndWaitForServers()) << joined(client.window().eventLogLines()).toStdString();
        // Exactly one dialog, a warning naming the file; any other dialog on the way to online
        // counts against it.
        ASSERT_EQ(dialogs->shown().size(), 1u) << joined(dialogs->texts()).toStdString();
        EXPECT_EQ(dialogs->shown().front().kind, DialogKind::Warning);
        EXPECT_EQ(dialogs->texts().front(),
            QStringLiteral("The window layout in \"%1\" cannot be read. The default layout is used.").arg(current));
        EXPECT_TRUE(client.window().findChild<QDockWidget*>(QStringLiteral("pnlSequence"))->isVisible());
        ASSERT_TRUE(client.connectTo(0)) << joined(client.window().eventLogLines()).toStdString();

        // The next close writes a sound file, which the next start takes.
        client.window().close();
        // The file written at this close must parse again; parse reports a bad file by throwing.
        EXPECT_NO_THROW(TDockLayoutDocument::parse(readFile(current), current));
    }
}

TEST(FarlinkRecovery, AServerStartedAfterTheClientIsFoundByReloadAndConnected)
{
    // The real server program is needed here; without its build the test is skipped rather than
    // failed.
    if (!ServerProgram::built())
        GTEST_SKIP() << "instrument-server is not built";
    platform::ScopedScriptedDialogs dialogs;
    ClientWindowDriver client(LateServerSlot);
    client.window().show();
    // The client's own discovery must end empty first, with Connect left disabled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client.logHas(QStringLiteral("No Server was found")); }, kEventWaitCeilingMs));
    EXPECT_FALSE(client.button("btConnect")->isEnabled());

    ServerProgram server(LateServerSlot);
    ASSERT_TRUE(server.start()) << server.output.toStdString();
    // Reload on an empty list discovers: the server comes in. A discovery
    // window that closes before its answer leaves the list empty, and the
    // user presses Reload again.
    while (client.serverList()->count() == 0) {
        // Only log lines after this click count, so the earlier No Server line does not end the
        // wait.
        const qsizetype lines = client.window().eventLogLines().size();
        client.button("btnRefreshSrvList")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The wait ends on a listed server or on this round's own failed discovery, after
                // which the loop presses Reload again.
                return client.serverList()->count() > 0
                    || client.window().eventLogLines().mid(lines).contains(QStringLiteral("No Server was found"));
            },
            kEventWaitCeilingMs));
    }
    EXPECT_EQ(client.listedServers(), QStringList{server.text});
    EXPECT_TRUE(client.button("btConnect")->isEnabled());
    ASSERT_TRUE(client.connectTo(0)) << joined(client.window().eventLogLines()).toStdString();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << joined(dialogs->texts()).toStdString();
}

namespace {

// The folder that reports and calibrations go to, on a disk that is full:
// a small file system of its own, filled up, where the test may mount one;
// elsewhere a file size limit on the process that lets no file grow.
class FullDisk {
public:
    // Mounting needs privileges; where it fails, the file size limit below takes over.
    explicit FullDisk(const QString& appPath)
        : disk_(appPath + QStringLiteral("disk"))
    {
        QDir(appPath).mkdir(QStringLiteral("disk"));
        // A 64 KiB tmpfs on the disk folder, small enough to fill quickly.
        mounted_ = ::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs", 0, "size=64k") == 0;
        for (const QString& name : {QStringLiteral("Reports"), QStringLiteral("Calibration")}) {
            // The folders are made after the mount, so they sit on the small file system, and the
            // app's Reports and Calibration become links to them.
            QDir(disk_).mkdir(name);
            QFile::link(disk_ + QLatin1Char('/') + name, appPath + name);
        }
        if (mounted_) {
            QFile filler(disk_ + QStringLiteral("/filler"));
            filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            const QByteArray block(4096, 'f');
            // Unbuffered 4 KiB writes go on until one comes up short, which leaves the file system
            // full.
            while (filler.write(block) == block.size()) { }
        } else {
            // Ignoring SIGXFSZ turns a write over the limit into a failed write instead of the end
            // of the process.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit limited = saved_;
            // A soft limit of 0 stops any file of the process from growing, the test's own writes
            // included, so the viewers are placed before.
            limited.rlim_cur = 0;
            limited_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FullDisk()
    {
        free();
        // The lazy detach lets the unmount go through even if something still holds a file there.
        if (mounted_)
            ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
    }
    bool isFull() const { return mounted_ || limited_; }
    // What the system says about a write to it.
    QString reason() const
    {
        // These are the system's texts for a full device and for a file over the size limit.
        return mounted_ ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    }
    // Removing the filler gives space back; the limit is restored once, since limited_ is cleared,
    // and mounted_ stays set so the destructor still unmounts.
    void free()
    {
        if (mounted_)
            QFile::remove(disk_ + QStringLiteral("/filler"));
        if (limited_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, SIG_DFL);
            limited_ = false;
        }
    }
    // Regular files in one folder of the disk, used to show a failed write left none behind.
    QStringList files(const QString& name) const
    {
        return QDir(disk_ + QLatin1Char('/') + name).entryList(QDir::Files);
    }

private:
    QString disk_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit saved_{};
};

// A stand-in viewer beside the client: it writes the arguments it was
// started with to `<name>.started`.
void placeViewer(const QString& appPath, const QString& name)
{
    // The viewer is a shell script that writes each argument on a line of its own.
    const QString program = appPath + name;
    const QString out = appPath + name + QStringLiteral(".started");
    // Writing to a .tmp file and then renaming it makes .started appear whole, since the test
    // waits only for it to exist.
    writeFile(program,
        QStringLiteral(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
            .arg(out)
            .toUtf8());
    // Owner-only permissions with execute, so the client can start it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(FarlinkRecovery, AFullReportFolderStoresNothingAndSaysSoThenTheNextReportIsStoredAndShown)
{
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(FullFolderSlot));
    ClientWindowDriver client(FullFolderSlot, slowDiscovery);
    TfrmMain& window = client.window();
    const QString app = window.appPath();
    // Placed before any disk fills, as the size limit would stop these writes too.
    placeViewer(app, QStringLiteral("Tabrix"));
    placeViewer(app, QStringLiteral("Quorbit"));
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0)) << joined(window.eventLogLines()).toStdString();
    // Requests wait until the instrument types have arrived after connect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.instrumentTypes().isEmpty(); }, kEventWaitCeilingMs));

    const QDate today = QDate::currentDate();
    // The report path is built from today's date by ReportBaseName, as the client names it.
    const QString report = app + QStringLiteral("Reports/") + ReportBaseName({today, today}) + QStringLiteral(".dde");
    const QString calibration = app + QStringLiteral("Calibration/Calibration.cal");
    struct Request {
        QString path;
        QString viewer;
        std::function<void()> send;
    };
    const Request requests[] = {
        {report, QStringLiteral("Tabrix"),
            [&] {
                window.requestReport({today, today}, QStringLiteral("dde"));
            }},
        {calibration, QStringLiteral("Quorbit"), [&] { window.CalibrationClick(true); }},
    };
    {
        FullDisk disk(app);
        ASSERT_TRUE(disk.isFull()) << "neither a small file system nor a file size limit could be had";
        for (const Request& request : requests) {
            // The dialog count before each request lets the wait see the new one.
            const std::size_t shown = dialogs->shown().size();
            request.send();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->shown().size() > shown; }, kEventWaitCeilingMs));
            const auto& box = dialogs->shown().back();
            EXPECT_EQ(box.kind, DialogKind::Error);
            EXPECT_EQ(box.text, QStringLiteral("Cannot write file \"%1\". %2").arg(request.path, disk.reason()));
            EXPECT_TRUE(window.eventLogLines().contains(box.text));
            // The log shows no start of the viewer for a file that was not stored.
            EXPECT_FALSE(window.eventLogLines().contains(app + request.viewer)) << "no viewer starts";
        }
        // No file, not even a partial one, is left on the disk.
        EXPECT_TRUE(disk.files(QStringLiteral("Reports")).isEmpty()) << joined(disk.files("Reports")).toStdString();
        EXPECT_TRUE(disk.files(QStringLiteral("Calibration")).isEmpty());

        // Space freed: the next report and calibration are stored whole and
        // shown.
        disk.free();
        for (const Request& request : requests) {
            request.send();
            const QString started = app + request.viewer + QStringLiteral(".started");
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, kEventWaitCeilingMs))
                << joined(window.eventLogLines()).toStdString();
            // The viewer's last argument is the stored file's path.
            EXPECT_TRUE(readFile(started).endsWith(request.path.toUtf8() + '\n')) << readFile(started).toStdString();
            EXPECT_GT(QFileInfo(request.path).size(), 0);
        }
    }
    // Over the whole test only the two error dialogs appeared: a stored report shows none.
    EXPECT_EQ(dialogs->shown().size(), 2u) << joined(dialogs->texts()).toStdString();
}

TEST(FarlinkRecovery, AnAppliedEditReachesASecondClientViewingTheSameInstrument)
{
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(TwoClientsSlot));
    ClientWindowDriver editor(TwoClientsSlot, slowDiscovery);
    // Both clients share the simulator's slot and connect to the first listed server.
    ClientWindowDriver viewer(TwoClientsSlot, slowDiscovery);
    for (ClientWindowDriver* client : {&editor, &viewer}) {
        ASSERT_TRUE(client->showAndWaitForServers());
        ASSERT_TRUE(client->connectTo(0)) << joined(client->window().eventLogLines()).toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !client->grid("sgScheduledCal")->Cells(0, 2).trimmed().isEmpty(); }, kEventWaitCeilingMs));
    }
    TInstrumentGrid* edited = editor.grid("sgScheduledCal");
    TInstrumentGrid* shown = viewer.grid("sgScheduledCal");
    // A value different from the current one: Once becomes Yes, anything else becomes Once.
    const QString changed
        = edited->Cells(3, 2) == QLatin1String("Once") ? QStringLiteral("Yes") : QStringLiteral("Once");
    // The viewer must not already show it, or the wait below would prove nothing.
    ASSERT_NE(shown->Cells(3, 2), changed);

    editor.button("btnEditCalSch")->click();
    // cellEdited enters the new value into column 3, row 2, as a user edit would.
    edited->cellEdited(3, 2, changed);
    editor.button("btnApplyEditCS")->click();
    // Without Refresh, the other client shows the applied table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->Cells(3, 2) == changed; }, kEventWaitCeilingMs))
        << joined(simulator.lines).toStdString();
    EXPECT_EQ(edited->Cells(3, 2), changed);
    // Exactly two Refresh requests reach the simulator, so the viewer's update came without one.
    EXPECT_EQ(simulator.lines.filter(QStringLiteral("Received Refresh")).size(), 2) << "one at each connection";
}

namespace {

class FarlinkKeyboard : public OpenWindowFixture { };

} // namespace

TEST_F(FarlinkKeyboard, TabAndShiftTabLeaveEveryGrid)
{
    QString sequence = QStringLiteral("No,Sample\n");
    for (int row = 1; row <= 20; ++row)
        sequence += QStringLiteral("%1,S-%1,Yes\n").arg(row);
    openWindow(KeyboardWindowSlot + 1,
        {{"sgSequence", sequence}, {"sgCurrentAlarms", "Code\nE1\nE2\n"}, {"sgScheduledCal", "Cal\nC1\nC2\n"},
            {"sgScheduledMaint", "M\nM1\n"}, {"sgInstrumentTest", "T\nT1\n"}});
    window_->activateWindow();
    // Key clicks go to the focus widget, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QMenu* viewMenu = window_->findChild<QMenu*>(QStringLiteral("PopupPanelMenu"));
    ASSERT_NE(viewMenu, nullptr);

    QStringList left;
    for (QDockWidget* dock : window_->dockPanels()) {
        // Each panel brought out through the View menu, as a user would.
        for (QAction* item : viewMenu->actions())
            if (item->text() == dock->windowTitle())
                item->trigger();
        QApplication::processEvents();
        for (TInstrumentGrid* grid : dock->findChildren<TInstrumentGrid*>()) {
            // Grids not visible after the panel is brought out are skipped.
            if (!grid->isVisible())
                continue;
            // Tab forward, and Backtab with Shift as a keyboard sends it.
            for (const QKeyCombination key : {QKeyCombination(Qt::Key_Tab), Qt::ShiftModifier | Qt::Key_Backtab}) {
                grid->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, kEventWaitCeilingMs))
                    << grid->objectName().toStdString();
                // A current cell inside the grid, so a grid that moved between its cells on Tab
                // would keep the focus.
                grid->setCurrentIndex(grid->model()->index(1, 1));
                QTest::keyClick(grid, key.key(), key.keyboardModifiers());
                QWidget* focus = QApplication::focusWidget();
                // The focus must leave the grid and its children, such as a cell editor.
                EXPECT_TRUE(focus && focus != grid && !grid->isAncestorOf(focus))
                    << grid->objectName().toStdString() << " keeps the focus on " << int(key.key());
            }
            left << grid->objectName();
        }
    }
    // Sorted, so the check asks only that each of the five grids was visited, in whatever panel
    // order.
    left.sort();
    EXPECT_EQ(
        left, (QStringList{"sgCurrentAlarms", "sgInstrumentTest", "sgScheduledCal", "sgScheduledMaint", "sgSequence"}));
}

TEST(FarlinkSettingsFile, ABadTetheringValueNamesTheFileAndTheKeyAndTheDefaultsAreUsed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tethering.ini"));
    // Default-constructed settings give the values every bad case must fall back to.
    const tethering::TetheringSettings defaults;
    struct Case {
        const char* lines;
        const char* told;
    };
    for (const Case& c : {
             Case{"managerPortFirst=2030\nmanagerPortLast=2025\n",
                 "managerPortFirst=2030 and managerPortLast=2025 give an empty port range (default 2020 to 2039)"},
             Case{"profilePortFirst=2100\nprofilePortLast=2050\n",
                 "profilePortFirst=2100 and profilePortLast=2050 give an empty port range (default 2040 to 2110)"},
             Case{"discoveryTimeoutMs=soon\n",
                 "discoveryTimeoutMs=soon is not a whole number from 0 to 2147483647 (default 3000)"},
         }) {
        // Each case writes a fresh file: a valid Exchange section, then the bad tethering lines.
        writeFile(path, QByteArray("[Exchange]\nPassPhrase=Our own pass phrase\n[Tethering]\n") + c.lines);
        QString notice;
        const TClientSettings settings = TClientSettings::fromFile(path, notice);
        EXPECT_EQ(notice,
            QStringLiteral("Settings file \"%1\": Invalid tethering setting: %2.\n"
                           "Farlink uses its default tethering settings instead.")
                .arg(path, QString::fromLatin1(c.told)));
        // The tethering values are the defaults, including managerPortFirst, which the first case
        // sets to 2030.
        EXPECT_EQ(settings.Tethering.managerPortFirst, defaults.managerPortFirst);
        EXPECT_EQ(settings.Tethering.profilePortLast, defaults.profilePortLast);
        EXPECT_EQ(settings.Tethering.discoveryTimeoutMs, defaults.discoveryTimeoutMs);
        // The file's other settings stand.
        EXPECT_EQ(settings.Exchange.passPhrase, QStringLiteral("Our own pass phrase"));
    }

    // The file mended: its values are taken, and nothing is told.
    writeFile(path, "[Tethering]\nmanagerPortFirst=2030\nmanagerPortLast=2035\n");
    QString notice;
    const TClientSettings mended = TClientSettings::fromFile(path, notice);
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    EXPECT_EQ(mended.Tethering.managerPortFirst, 2030);
    EXPECT_EQ(mended.Tethering.managerPortLast, 2035);
}
