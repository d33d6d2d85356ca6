#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tethering_test {

// This process's resident size in KiB, now and at its peak since
// resetPeakResident(); -1 where it cannot be told: under the address
// sanitizer the resident size is mostly its own.
long residentKiB();
long peakResidentKiB();
bool resetPeakResident();

// A loopback address: 127.0.0.n for n up to 254 (2 to 254 serve as other
// hosts), beyond it further addresses in 127.0.0.0/8 (127.0.1.1 and on,
// skipping those ending in 0 and 255), so that thousands of hosts can send.
quint32 loopbackHost(int n);
// The same address as dotted text.
QString loopbackName(int n);

// The n-th pairing request of a flood from loopbackName(host) to a manager
// on `serverPort`: a fresh identifier each time, the sender's field naming
// `claimedPort`, its name "Flood" and its text `text`; with `wrongAnswer`
// a wrong answer to the pass phrase's challenge follows at once.
QByteArray floodPairingRequest(int host, qint64 n, quint16 claimedPort, quint16 serverPort,
    const QString& text = QStringLiteral("Flood"), bool wrongAnswer = false);

// Senders on a thread of their own, on the system's sockets: what they send
// waits in the system's buffers, not in this process's memory, and they go
// on at their pace while the event loop serves the manager under attack.
class FloodThread {
public:
    virtual ~FloodThread();
    void start();
    // Stops the thread and closes its sockets.
    void stop();

protected:
    // One round of sending; runs every `periodMs` until stopped.
    virtual void round() = 0;
    virtual void finish() { }
    int periodMs_ = 100;

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Links to a port from many addresses, each sending `burst` bytes without a
// command end, then a byte a round (a trickle); a link the other side closes
// is opened anew while `reopen` holds. Once it no longer holds, links that
// have not yet sent a byte (their connection still waits for the listener's
// queue) are given up.
class LinkFlood : public FloodThread {
public:
    LinkFlood(quint16 port, int firstHost, int hosts, int linksPerHost, QByteArray burst);
    ~LinkFlood() override;

    std::atomic<bool> reopen{true};
    std::atomic<int> open{0};    // links open (connected or being made)
    std::atomic<int> written{0}; // links that wrote their whole burst at least once
    std::atomic<int> closed{0};  // closings by the other side

private:
    struct Link {
        int fd = -1;
        quint32 host = 0;
        qsizetype sent = 0;
        bool counted = false;
    };
    void round() override;
    void finish() override;
    void openLink(Link& link);
    void closeLink(Link& link, bool byPeer);

    quint16 port_;
    QByteArray burst_;
    std::vector<Link> links_;
};

// Datagrams of `bytes` bytes to a port from many addresses, `perRound` from
// each address a round.
class DatagramFlood : public FloodThread {
public:
    DatagramFlood(quint16 port, int firstHost, int hosts, int bytes, int perRound);
    // The same datagram from each address.
    DatagramFlood(quint16 port, int firstHost, int hosts, QByteArray datagram, int perRound);
    ~DatagramFlood() override;

    std::atomic<qint64> sent{0};

private:
    void round() override;
    void finish() override;

    quint16 port_;
    QByteArray datagram_;
    int perRound_;
    std::vector<int> sockets_;
};

// A port on 127.0.0.host (the system picks it) that takes connections and
// never reads what comes on them: its receive buffers are as small as the
// system allows, and connections wait unaccepted in its queue.
class DeafListener {
public:
    explicit DeafListener(int host);
    ~DeafListener();
    DeafListener(const DeafListener&) = delete;
    DeafListener& operator=(const DeafListener&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// Commands to a manager port over one link per address, written as fast as
// `perSecond` in all asks; each command is made by `command(host, n)` (the
// n-th of the flood from 127.0.0.host). A closed link is opened anew.
class CommandFlood : public FloodThread {
public:
    CommandFlood(
        quint16 port, int firstHost, int hosts, int perSecond, std::function<QByteArray(int host, qint64 n)> command);
    ~CommandFlood() override;

    std::atomic<qint64> sent{0};

private:
    struct Link {
        int fd = -1;
        int hostNumber = 0;
        QByteArray unsent;
    };
    void round() override;
    void finish() override;
    void openLink(Link& link);

    quint16 port_;
    int perSecond_;
    std::function<QByteArray(int, qint64)> command_;
    std::vector<Link> links_;
    qint64 made_ = 0;
    qint64 nextExtra_ = 0; // the first link to send one more than the others
    std::chrono::steady_clock::time_point lastRound_;
};

} // namespace tethering_test
