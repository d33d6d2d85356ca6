#pragma once

#include "ClientTestSupport.h"
#include "InstrumentGrid.h"
#include "StatusBarPro.h"
#include "d_MainFormUnit.h"

#include "testing/TestWaits.h"
#include "ui/DialogService.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

// One client window in a folder of its own.
class ClientWindowDriver {
public:
    ClientWindowDriver(int slot, const std::function<void(TClientSettings&)>& adjust = {})
    {
        TClientSettings settings = clientSettingsForTest(folder_.path(), slot);
        if (adjust)
            adjust(settings);
        window_ = std::make_unique<TfrmMain>(settings);
        followDiscovery();
    }

    TfrmMain& window() { return *window_; }
    QComboBox* serverList() { return window_->findChild<QComboBox*>(QStringLiteral("cbxServerTarget")); }
    QToolButton* button(const char* name) { return window_->findChild<QToolButton*>(QString::fromLatin1(name)); }
    TStatusBarPro* statusBar() { return window_->findChild<TStatusBarPro*>(QStringLiteral("StatusBarPro1")); }
    QString panelText(int index) { return statusBar()->panel(index).Text; }
    TInstrumentGrid* grid(const char* name) { return window_->findChild<TInstrumentGrid*>(QString::fromLatin1(name)); }

    QStringList listedServers()
    {
        QStringList texts;
        for (int i = 0; i < serverList()->count(); ++i)
            texts << serverList()->itemText(i);
        return texts;
    }
    bool logHas(const QString& line) { return window_->eventLogLines().contains(line); }

    // How the wait for servers may fill the list: also through the Reload
    // button (answers that came after a window closed), or only through the
    // end of a discovery window.
    enum class Listing { DiscoveryOrReload, DiscoveryOnly };

    // Shows the window and waits for discovery to list `count` servers.
    bool showAndWaitForServers(int count = 1, Listing listing = Listing::DiscoveryOrReload)
    {
        window_->show();
        return waitForServers(count, listing);
    }
    // Waits for the server list to hold `count` servers. A discovery window
    // that closes first does not fail the wait: answers that came after it
    // are listed through the Reload button, and servers that have not
    // answered yet are asked again with a longer window, as a user would do,
    // until the common wait ceiling.
    bool waitForServers(int count = 1, Listing listing = Listing::DiscoveryOrReload);
    bool connectTo(int index)
    {
        serverList()->setCurrentIndex(index);
        button("btConnect")->click();
        return QTest::qWaitFor(
            [&] { return panelText(0) == QLatin1String("Online"); }, testing_support::kEventWaitCeilingMs);
    }

private:
    // Counts the discovery windows the window opens (one each time it is
    // shown) and those that have ended.
    void followDiscovery();
    bool discoveryIdle() const { return discoveriesEnded_ >= discoveriesStarted_; }

    QTemporaryDir folder_;
    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<QObject> showCounter_;
    int discoveriesStarted_ = 0;
    int discoveriesEnded_ = 0;
};

bool dialogShown(platform::ScriptedDialogService& dialogs, platform::DialogKind kind, const QString& text);

inline const QString Rejected = QStringLiteral("Server Connection Rejected\n\rMaximum clients connection reached");
inline const QString ResetWarning
    = QStringLiteral("The connection has been reset by the server\rPlease try connecting again");
