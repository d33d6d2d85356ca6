#pragma once

#include "ClientTestSupport.h"
#include "session/ClientSession.h"

#include "tethering/TetheringManager.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

// A client session without a window, in a folder of its own, with what it
// reports collected.
struct SessionUnderTest {
    explicit SessionUnderTest(int slot, const std::function<void(TClientSettings&)>& adjust = {})
    {
        TClientSettings settings = clientSettingsForTest(folder.path(), slot);
        settings.Tethering.discoveryTimeoutMs = 1500;
        if (adjust)
            adjust(settings);
        session = std::make_unique<TClientSession>(settings);
        QObject::connect(session.get(), &TClientSession::logLine, [this](const QString& line) { log << line; });
        QObject::connect(
            session.get(), &TClientSession::serverListChanged, [this](const QStringList& entries) { list = entries; });
        QObject::connect(session.get(), &TClientSession::errorBox, [this](const QString& text) { errors << text; });
        QObject::connect(session.get(), &TClientSession::warningBox, [this](const QString& text) { warnings << text; });
        QObject::connect(session.get(), &TClientSession::busyChanged, [this](bool busy) { busyChanges << busy; });
        QObject::connect(
            session.get(), &TClientSession::viewedInstrumentChanged, [this](int instrument) { viewed << instrument; });
        QObject::connect(session.get(), &TClientSession::connectionTextChanged,
            [this](const QString& text) { connectionText = text; });
        QObject::connect(session.get(), &TClientSession::tableReceived,
            [this](const QString& name, const QString& text) { tables[name] = text; });
        session->start();
    }

    // A discovery window that closes before every server has answered is
    // followed by the list of what answered late, then by another window.
    bool discover(int servers = 1)
    {
        const QDeadlineTimer deadline(kEventWaitCeilingMs);
        while (list.size() < servers && !deadline.hasExpired()) {
            bool finished = false;
            const auto ended
                = QObject::connect(session.get(), &TClientSession::discoveryFinished, [&] { finished = true; });
            session->DiscoverServers();
            (void)QTest::qWaitFor(
                [&] { return finished || list.size() >= servers; }, int(qMax<qint64>(1, deadline.remainingTime())));
            QObject::disconnect(ended);
            if (list.size() < servers)
                session->UpdateServerList();
        }
        return list.size() >= servers;
    }
    // Waits for the discovery under way to list a server; answers that came
    // after its window closed are listed as "Reload" lists them.
    bool listsAfterDiscovery()
    {
        const bool answered = QTest::qWaitFor(
            [&] { return !list.isEmpty() || !session->manager()->RemoteManagers().isEmpty(); }, kEventWaitCeilingMs);
        if (answered && list.isEmpty())
            session->UpdateServerList();
        return !list.isEmpty();
    }
    bool online() const { return session->state() == TConnectionState::Online && !session->isBusy(); }
    bool connectOnline(const QString& text)
    {
        session->Connect(text);
        return QTest::qWaitFor([&] { return online(); }, kEventWaitCeilingMs);
    }
    // Waits until the attempt under way has ended.
    bool attemptEnds()
    {
        return QTest::qWaitFor([&] { return !session->isBusy(); }, kEventWaitCeilingMs);
    }
    qsizetype indexOf(const QString& start, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < log.size(); ++i)
            if (log.at(i).startsWith(start))
                return i;
        return -1;
    }
    bool logHas(const QString& line) const { return log.contains(line); }
    qsizetype count(const QString& start) const
    {
        return std::count_if(log.cbegin(), log.cend(), [&](const QString& line) { return line.startsWith(start); });
    }
    std::string logText() const { return log.join(QLatin1Char('\n')).toStdString(); }

    QTemporaryDir folder;
    std::unique_ptr<TClientSession> session;
    QStringList log;
    QStringList list;
    QStringList errors;
    QStringList warnings;
    QList<bool> busyChanges;
    QList<int> viewed;
    QString connectionText;
    // The latest text of each table received, by resource name.
    QHash<QString, QString> tables;
};
