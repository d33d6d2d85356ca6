/*
 * Couples one tethering manager and one app profile to the instrument state: pairing and connect
 * events decide which clients are admitted, string resources are requests answered to their
 * sender, and stream resources are tables that replace state and are returned to every client
 * viewing that instrument. Because the state has a single viewed instrument, the handlers first
 * select the requesting client's instrument, taken from the per-profile viewing map, before
 * reading or changing anything. A one-second timer advances the instruments, and an optional timer
 * pushes the clock. Profiles sent a reset are remembered until that send finishes, then their
 * managers are unpaired.
 */
#include "sim/InstrumentServer.h"

#include "sim/InstrumentCharts.h"
#include "sim/ReportFiles.h"

#include "ResourceNames.h"

#include "tethering/ConnectionString.h"
#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringLog.h"
#include "tethering/TetheringManager.h"

#include "core/Exception.h"

#include <QDateTime>
#include <QSet>

using namespace tethering;

namespace sim {

namespace {

// Prepends the UTF-8 byte-order mark; only the sequence tables are sent this way.
QByteArray utf8WithBom(const QString& text) { return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(); }

QString who(const TTetheringProfileInfo& profile)
{
    return peerText(profile.ProfileText) + QLatin1Char(' ') + profile.ManagerIdentifier;
}

// The address a connection string names (null for a host name).
QHostAddress addressIn(const QString& connectionString)
{
    // When parsing fails an empty string is used, which gives a null address, as does a host name,
    // since QHostAddress accepts only literal addresses.
    const auto parsed = parseConnectionString(connectionString);
    return QHostAddress(parsed ? parsed->host : QString());
}

} // namespace

// Refusal lines are held to the tethering settings' limits for dropped-input logging, and those
// that pass go out through log.
InstrumentServer::InstrumentServer(const ServerOptions& options, QObject* parent)
    : QObject(parent)
    , options_(options)
    , state_(options.instrumentTypes)
    , refusals_(options.tethering.droppedLogIntervalMs, options.tethering.droppedLogLinesPerInterval, {},
          [this](const QString& line) { log(line); })
{
    // Manager and profile are children of this object and go with it, which is why the default
    // destructor is enough.
    manager_ = new TTetheringManager(options_.tethering, this);
    manager_->SetManagerName(options_.exchange.serverManagerName);
    manager_->SetText(options_.managerText);
    // Without askPassword no pass phrase is set on the manager.
    if (options_.askPassword)
        manager_->SetPassword(options_.exchange.passPhrase);
    profile_ = new TTetheringAppProfile(manager_, this);
    profile_->SetText(options_.managerText);
    profile_->SetGroup(options_.exchange.profileGroup);

    connect(manager_, &TTetheringManager::OnPairedToRemote, this, &InstrumentServer::onPaired);
    connect(manager_, &TTetheringManager::OnAuthenticationError, this, [this](const TTetheringManagerInfo& m) {
        // Strangers may guess as fast as they like: their lines are held to
        // the limits of the tethering layer's log of dropped input.
        refusals_.note(addressIn(m.ConnectionString), QStringLiteral("wrong pass phrase"),
            QStringLiteral("Wrong pass phrase from %1 (%2)")
                .arg(peerText(m.ManagerText), peerText(m.ConnectionString)));
    });
    connect(manager_, &TTetheringManager::OnUnPairManager, this, [this](const TTetheringManagerInfo& m) {
        log(QStringLiteral("Unpaired %1 (%2)").arg(peerText(m.ManagerText), m.ManagerIdentifier));
    });
    connect(manager_, &TTetheringManager::OnRemoteManagerShutdown, this,
        [this](const QString& id) { log(QStringLiteral("Manager shut down: %1").arg(peerText(id))); });
    connect(profile_, &TTetheringAppProfile::OnBeforeConnectProfile, this, &InstrumentServer::onBeforeConnect);
    connect(profile_, &TTetheringAppProfile::OnAfterConnectProfile, this, &InstrumentServer::onConnected);
    connect(profile_, &TTetheringAppProfile::OnDisconnect, this, &InstrumentServer::onDisconnect);
    connect(profile_, &TTetheringAppProfile::OnResourceReceived, this, &InstrumentServer::onResource);
    connect(profile_, &TTetheringAppProfile::OnSendFinished, this, &InstrumentServer::onSendFinished);

    // The instrument runs on while clients come and go.
    advance_.setInterval(1000);
    connect(&advance_, &QTimer::timeout, this, &InstrumentServer::advanceInstrument);
    // Sends the current time to every connected client, each one first selected by toEveryClient.
    connect(&tick_, &QTimer::timeout, this, [this] {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        toEveryClient([this, now](const TTetheringProfileInfo& c) { sendText(c, rn::DateTime, now); });
    });
}

InstrumentServer::~InstrumentServer() = default;

void InstrumentServer::start()
{
    manager_->SetEnabled(true);
    advance_.start();
    // A tickSeconds of 0 or less leaves the clock pushes off; advancing still runs.
    if (options_.tickSeconds > 0)
        tick_.start(options_.tickSeconds * 1000);
    log(QStringLiteral("Instrument server \"%1\" on manager port %2, profile port %3%4")
            .arg(manager_->Text())
            .arg(manager_->ManagerPort())
            .arg(profile_->ProfilePort())
            .arg(options_.askPassword ? QStringLiteral(", pass phrase asked") : QString()));
}

void InstrumentServer::shutdown()
{
    tick_.stop();
    advance_.stop();
    // Clearing the reset map means a reset send that finishes later unpairs nothing; with the
    // viewing map empty, every profile counts as viewing instrument 1.
    resetting_.clear();
    viewing_.clear();
    manager_->SetEnabled(false);
    log(QStringLiteral("Manager shut down"));
}

bool InstrumentServer::isRunning() const { return manager_->Enabled(); }

// Only later pairings and connections are checked; clients already present stay.
void InstrumentServer::setOneClient(bool on)
{
    options_.oneClient = on;
    log(on ? QStringLiteral("One client only") : QStringLiteral("Any number of clients"));
}

QString InstrumentServer::statusText() const
{
    QStringList clients;
    for (const auto& m : manager_->PairedManagers())
        clients << m.ManagerText;
    const auto connected = profile_->ConnectedProfiles();
    QStringList instruments;
    for (int n = 1; n <= state_.instrumentCount(); ++n) {
        // Counted through instrumentOf, so a profile with no entry counts as a viewer of
        // instrument 1.
        const auto viewers = std::count_if(
            connected.cbegin(), connected.cend(), [&](const TTetheringProfileInfo& p) { return instrumentOf(p) == n; });
        instruments << QStringLiteral("instrument %1 (%2): %3, viewed by %4")
                           .arg(n)
                           .arg(state_.instrument(n).type, state_.instrument(n).status)
                           .arg(viewers);
    }
    return QStringLiteral("%1; paired: %2; connected profiles: %3; %4")
        .arg(isRunning() ? QStringLiteral("running on port %1").arg(manager_->ManagerPort())
                         : QStringLiteral("shut down"))
        .arg(clients.isEmpty() ? QStringLiteral("none") : clients.join(QStringLiteral(", ")))
        .arg(connected.size())
        .arg(instruments.join(QStringLiteral("; ")));
}

// ---------------------------------------------------------------- connection events

void InstrumentServer::onPaired(const TTetheringManagerInfo& m)
{
    log(QStringLiteral("Paired with %1 (%2, %3)")
            .arg(peerText(m.ManagerText), m.ManagerIdentifier, m.ConnectionString));
    // The pairing has already happened, so a second paired manager is unpaired straight afterwards
    // while the first one stays.
    if (options_.oneClient && manager_->PairedManagers().size() > 1) {
        log(QStringLiteral("Refused %1: one client only").arg(peerText(m.ManagerText)));
        manager_->UnPairManager(m);
    }
}

void InstrumentServer::onBeforeConnect(const TTetheringProfileInfo& profile, bool& allow)
{
    const auto connected = profile_->ConnectedProfiles();
    // In one-client mode a connection passes only if every profile already connected belongs to
    // the same manager: an empty list, or more profiles from the one client, are allowed.
    allow = !options_.oneClient
        || std::all_of(connected.cbegin(), connected.cend(),
            [&](const TTetheringProfileInfo& p) { return p.ManagerIdentifier == profile.ManagerIdentifier; });
    log(QStringLiteral("%1 profile %2")
            .arg(allow ? QStringLiteral("Connecting") : QStringLiteral("Refused"), who(profile)));
}

void InstrumentServer::onConnected(const TTetheringProfileInfo& profile)
{
    log(QStringLiteral("Connected: %1").arg(who(profile)));
    // A new connection starts on instrument 1, as the client shows it.
    viewing_.insert(profile.ProfileIdentifier, 1);
}

void InstrumentServer::onDisconnect(const TTetheringProfileInfo& profile)
{
    log(QStringLiteral("Disconnected: %1").arg(who(profile)));
    // Dropping the reset entry means a reset finishing after the disconnect no longer unpairs that
    // manager.
    resetting_.remove(profile.ProfileIdentifier);
    viewing_.remove(profile.ProfileIdentifier);
}

void InstrumentServer::onSendFinished(const TTetheringProfileInfo& profile, const QString& description, bool ok)
{
    if (!ok)
        log(QStringLiteral("Not delivered: %1 to %2").arg(description, who(profile)));
    // The unpair waits for the reset to finish (delivered or not); take removes the entry, so a
    // second finish does nothing.
    if (description == rn::ServerReset && resetting_.contains(profile.ProfileIdentifier))
        unpair(resetting_.take(profile.ProfileIdentifier));
}

// ---------------------------------------------------------------- controls

void InstrumentServer::resetClients()
{
    // One list of connected profiles serves both loops, so the second one decides against the same
    // set the reset went to.
    const auto connected = profile_->ConnectedProfiles();
    for (const TTetheringProfileInfo& p : connected) {
        // Each profile is remembered with its manager identifier before the reset goes out;
        // onSendFinished unpairs that manager once the send is over.
        resetting_.insert(p.ProfileIdentifier, p.ManagerIdentifier);
        sendText(p, rn::ServerReset, QStringLiteral("1"));
    }
    // Paired managers without a connected profile are simply unpaired.
    for (const TTetheringManagerInfo& m : manager_->PairedManagers()) {
        if (std::none_of(connected.cbegin(), connected.cend(),
                [&](const TTetheringProfileInfo& p) { return p.ManagerIdentifier == m.ManagerIdentifier; }))
            unpair(m.ManagerIdentifier);
    }
    log(QStringLiteral("Reset sent"));
}

void InstrumentServer::unpairClients()
{
    for (const TTetheringManagerInfo& m : manager_->PairedManagers())
        unpair(m.ManagerIdentifier);
}

// Looks the manager up among the paired ones by identifier; an unknown identifier does nothing.
void InstrumentServer::unpair(const QString& managerId)
{
    for (const TTetheringManagerInfo& m : manager_->PairedManagers()) {
        if (m.ManagerIdentifier == managerId)
            manager_->UnPairManager(m);
    }
}

void InstrumentServer::raiseAlarm()
{
    QSet<int> viewed;
    for (const TTetheringProfileInfo& p : profile_->ConnectedProfiles())
        viewed.insert(instrumentOf(p));
    // With no client connected, the alarm goes to instrument 1.
    if (viewed.isEmpty())
        viewed.insert(1);
    for (int n = 1; n <= state_.instrumentCount(); ++n) {
        if (!viewed.contains(n))
            continue;
        // addAlarm takes no instrument, so view(n) selects the one that gets the alarm.
        state_.view(n);
        state_.addAlarm(QStringLiteral("E400"), QStringLiteral("Autosampler"), QStringLiteral("High"),
            QStringLiteral("Vial not found"), QDateTime::currentDateTime());
    }
    // Each client receives the alarms of its own instrument, because toEveryClient selects it
    // first.
    toEveryClient([this](const TTetheringProfileInfo& c) { sendAlarms(c); });
}

void InstrumentServer::advanceInstrument()
{
    // Both instruments run on, whoever views them.
    const QDateTime now = QDateTime::currentDateTime();
    for (int n = 1; n <= state_.instrumentCount(); ++n) {
        state_.view(n);
        // Instrument n is selected first; when advancing it changes nothing worth sending, its
        // viewers get nothing this second.
        if (!state_.advance(now))
            continue;
        for (const TTetheringProfileInfo& p : profile_->ConnectedProfiles()) {
            if (instrumentOf(p) == n) {
                // Every profile viewing instrument n gets status, alarms and sequence; serve keeps
                // n selected for each send.
                serve(p);
                sendRun(p);
            }
        }
    }
}

// ---------------------------------------------------------------- requests

void InstrumentServer::onResource(const TRemoteResource& r)
{
    // The sender's instrument is selected before the resource is read or acted on.
    serve(r.Profile);
    if (r.isStream()) {
        // Every received resource, stream or string, is logged with a line that starts "Received
        // ".
        log(QStringLiteral("Received %1 (%2 bytes)").arg(peerText(r.Name)).arg(r.StreamValue.size()));
        handleTable(r.Name, r.StreamValue);
    } else {
        log(QStringLiteral("Received %1: %2").arg(peerText(r.Name), peerText(r.StringValue)));
        handleRequest(r.Profile, r.Name, r.StringValue);
    }
}

void InstrumentServer::handleRequest(const TTetheringProfileInfo& client, const QString& name, const QString& value)
{
    // Each branch answers the sender under the request's name, except actions and alarm resets,
    // which go to every client, and tables, which go to viewers.
    if (name == rn::InstrumentType) {
        sendText(client, name, state_.instrumentTypeText());
    } else if (name == rn::Refresh) {
        sendRefresh(client);
    } else if (name == rn::ViewInst) {
        bool ok = false;
        const int instrument = value.toInt(&ok);
        // The viewing map changes only when the state accepts the number, so a bad value leaves
        // the client on its old instrument.
        if (ok && state_.view(instrument)) {
            viewing_.insert(client.ProfileIdentifier, instrument);
            sendText(
                client, name, QStringLiteral("Viewing instrument %1 (%2)").arg(instrument).arg(state_.viewed().type));
        } else
            log(QStringLiteral("No instrument %1").arg(peerText(value)));
    } else if (name == rn::Action) {
        // An accepted action refreshes every client with the run of its own instrument.
        if (state_.applyAction(value, QDateTime::currentDateTime()))
            toEveryClient([this](const TTetheringProfileInfo& c) { sendRun(c); });
        else
            log(QStringLiteral("Unknown action %1").arg(peerText(value)));
    } else if (name == rn::ResetAlarm) {
        if (state_.resetAlarm(value))
            toEveryClient([this](const TTetheringProfileInfo& c) { sendAlarms(c); });
        else
            log(QStringLiteral("No alarm %1 to reset").arg(peerText(value)));
    } else if (name == rn::ReportDat || name == rn::ReportDde) {
        // The value is the report period; the name chooses DDE or DAT.
        sendReport(client, name, value);
    } else if (name == rn::CalibrationLib) {
        sendBytes(client, name, calibrationLibrary(state_.viewed().type));
    } else if (name == rn::CalibrationCal) {
        sendBytes(client, name, currentCalibration(state_.viewed().type));
    } else {
        log(QStringLiteral("Unknown request %1 ignored").arg(peerText(name)));
    }
}

void InstrumentServer::handleTable(const QString& name, const QByteArray& content)
{
    // The name first: a stream the instrument does not take is not read.
    if (name != rn::ScheduledCal && name != rn::ScheduledMaint && name != rn::SentSequence) {
        log(QStringLiteral("Unknown table %1 ignored").arg(peerText(name)));
        return;
    }
    // The client writes tables in its ANSI code page, without a byte-order
    // mark; they are read line by line, no further than the table's rows.
    // The table as applied goes to every client viewing that instrument, the
    // sender among them.
    const int instrument = state_.viewedInstrument();
    InstrumentState::Instrument& in = state_.viewed();
    QString answer = name;
    QByteArray table;
    try {
        if (name == rn::ScheduledCal) {
            // The reply is rebuilt from the state as applied, not the bytes received; if parsing
            // throws, the error is logged and nothing is sent.
            state_.replaceScheduledCal(content);
            table = in.scheduledCal.toText().toUtf8();
        } else if (name == rn::ScheduledMaint) {
            state_.replaceScheduledMaint(content);
            table = in.scheduledMaint.toText().toUtf8();
        } else {
            state_.applySequenceColumn(content);
            // A sequence column is answered as the received sequence, with a byte-order mark, like
            // every other sequence send.
            answer = rn::ReceivedSequence;
            table = utf8WithBom(in.sequence.toText());
        }
    } catch (const platform::Exception& e) {
        log(QStringLiteral("Table %1 refused: %2").arg(name, peerText(e.message())));
        return;
    }
    // Only profiles viewing this instrument receive the table; the reply bytes were built before
    // the loop, so no selection is needed.
    for (const TTetheringProfileInfo& p : profile_->ConnectedProfiles()) {
        if (instrumentOf(p) == instrument)
            sendBytes(p, answer, table);
    }
}

void InstrumentServer::sendReport(const TTetheringProfileInfo& client, const QString& name, const QString& period)
{
    // Falls back to a one-day period of today when the text is not understood in the system
    // locale.
    auto dates = parseReportPeriod(period, QLocale::system());
    if (!dates) {
        log(QStringLiteral("Report period \"%1\" not understood; reporting today").arg(peerText(period)));
        dates = std::pair{QDate::currentDate(), QDate::currentDate()};
    }
    const InstrumentState::Instrument& in = state_.viewed();
    const int instrument = state_.viewedInstrument();
    sendBytes(client, name,
        name == rn::ReportDde ? ddeReport(in.type, instrument, dates->first, dates->second)
                              : datReport(in.type, instrument, dates->first, dates->second));
}

// ---------------------------------------------------------------- answers

void InstrumentServer::sendText(const TTetheringProfileInfo& client, const QString& name, const QString& value)
{
    // A failed send is only logged; nothing is retried.
    if (!profile_->SendString(client, name, value))
        log(QStringLiteral("Could not send %1").arg(name));
}

void InstrumentServer::sendBytes(const TTetheringProfileInfo& client, const QString& name, const QByteArray& content)
{
    if (!profile_->SendStream(client, name, content))
        log(QStringLiteral("Could not send %1").arg(name));
}

void InstrumentServer::sendStatus(const TTetheringProfileInfo& client)
{
    sendText(client, rn::InstStatus, state_.viewed().status);
    // The method time is sent only when the state gives one.
    const QString method = state_.methodTimeText(QDateTime::currentDateTime());
    if (!method.isEmpty())
        sendText(client, rn::MthTime, method);
}

void InstrumentServer::sendRun(const TTetheringProfileInfo& client)
{
    sendStatus(client);
    sendAlarms(client);
    sendBytes(client, rn::ReceivedSequence, utf8WithBom(state_.viewed().sequence.toText()));
}

void InstrumentServer::sendAlarms(const TTetheringProfileInfo& client)
{
    sendBytes(client, rn::Alarms, state_.viewed().alarms.toText().toUtf8());
    sendText(client, rn::GlobalAlarm, state_.globalAlarmText());
}

void InstrumentServer::sendRefresh(const TTetheringProfileInfo& client)
{
    const InstrumentState::Instrument& in = state_.viewed();
    // Order on the client: time, status, alarms, sequence, the four tables, then both charts.
    sendText(client, rn::DateTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    sendStatus(client);
    sendAlarms(client);
    // The sequence goes through a string list on the client: a byte-order
    // mark tells it the encoding.
    sendBytes(client, rn::ReceivedSequence, utf8WithBom(in.sequence.toText()));
    sendBytes(client, rn::AlarmsSetup, in.alarmSetup.toText().toUtf8());
    sendBytes(client, rn::ScheduledCal, in.scheduledCal.toText().toUtf8());
    sendBytes(client, rn::ScheduledMaint, in.scheduledMaint.toText().toUtf8());
    sendBytes(client, rn::InstrumentTest, in.instrumentTest.toText().toUtf8());
    // Counts refreshes from all clients, so every refresh draws a new signal chart; its second
    // peak height repeats every five refreshes.
    ++injection_;
    sendBytes(client, rn::SignalChart, charts::writeChartStream(signalChart(state_.viewedInstrument(), injection_)));
    sendBytes(client, rn::ResultChart, charts::writeChartStream(resultChart(state_.viewedInstrument())));
}

int InstrumentServer::instrumentOf(const TTetheringProfileInfo& client) const
{
    // Profiles without an entry, such as after shutdown, view instrument 1.
    return viewing_.value(client.ProfileIdentifier, 1);
}

void InstrumentServer::serve(const TTetheringProfileInfo& client) { state_.view(instrumentOf(client)); }

void InstrumentServer::toEveryClient(const std::function<void(const TTetheringProfileInfo&)>& send)
{
    for (const TTetheringProfileInfo& p : profile_->ConnectedProfiles()) {
        // Each client's instrument is selected before its send; afterwards the state stays on the
        // last client's instrument.
        serve(p);
        send(p);
    }
}

} // namespace sim
