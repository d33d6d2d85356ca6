/*
 * Counts discovery windows so that tests can wait for servers without cutting into a discovery
 * that is still running. A show filter raises the started count and the manager's end-of-discovery
 * signal raises the ended count. waitForServers reads both counts before it reloads the list or
 * starts a longer discovery. dialogShown searches the boxes the scripted dialog service has
 * recorded.
 */
#include "ClientWindowDriver.h"

#include "ServerList.h"

#include "tethering/ExchangeConstants.h"
#include "tethering/TetheringManager.h"

#include <QDeadlineTimer>

namespace {

// Calls back for every show of the watched window that a program makes
// (not the window system's restores).
class ShowCounter : public QObject {
public:
    explicit ShowCounter(std::function<void()> shown)
        : shown_(std::move(shown))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only shows made by the program count, so window-system restores never add a start that
        // no end of discovery would balance.
        if (event->type() == QEvent::Show && !event->spontaneous())
            shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

} // namespace

void ClientWindowDriver::followDiscovery()
{
    showCounter_ = std::make_unique<ShowCounter>([this] { ++discoveriesStarted_; });
    window_->installEventFilter(showCounter_.get());
    QObject::connect(window_->clientManager(), &tethering::TTetheringManager::OnEndManagersDiscovery,
        showCounter_.get(), [this] { ++discoveriesEnded_; });
}

bool ClientWindowDriver::waitForServers(int count, Listing listing)
{
    tethering::TTetheringManager* manager = window_->clientManager();
    const QString serverName = tethering::ExchangeConstants::defaults().serverManagerName;
    const auto known = [&] {
        return listing == Listing::DiscoveryOnly ? 0 : serverEntries(manager->RemoteManagers(), serverName).size();
    };
    const QDeadlineTimer deadline(testing_support::kEventWaitCeilingMs);
    // Each extra discovery doubles its window up to a cap: 2000, 4000, 8000, 16000, then 30000 ms.
    int window = 2000;
    while (serverList()->count() < count && !deadline.hasExpired()) {
        if (discoveryIdle()) {
            // In DiscoveryOnly, known() is 0, so Reload is never clicked for a count above zero.
            if (known() >= count)
                button("btnRefreshSrvList")->click();
            if (serverList()->count() >= count)
                break;
            // The start is counted by hand because DiscoverManagers is not a show, while its end
            // still fires the signal.
            ++discoveriesStarted_;
            manager->DiscoverManagers(window);
            window = qMin(window * 2, 30000);
        }
        // The wait also returns when any discovery ends after this snapshot, so the loop can
        // decide again.
        const int ended = discoveriesEnded_;
        (void)QTest::qWaitFor(
            [&] {
                return serverList()->count() >= count || discoveriesEnded_ > ended
                    || (discoveryIdle() && known() >= count);
            },
            int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return serverList()->count() >= count;
}

bool dialogShown(platform::ScriptedDialogService& dialogs, platform::DialogKind kind, const QString& text)
{
    for (const auto& shown : dialogs.shown())
        if (shown.kind == kind && shown.text == text)
            return true;
    return false;
}
