/*
 * Floods a local port from many loopback source addresses, on a worker thread, and samples this
 * process's memory. FloodThread calls the subclass's round() every periodMs_ until stop(), then
 * finish() on the same thread, so socket state is only touched there. The main thread reads
 * progress through atomic counters and sets LinkFlood::reopen. Each socket is non-blocking and
 * bound to a chosen source address before it sends to loopbackHost(1).
 */
#include "FloodSenders.h"

#include "core/ProcessMemory.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Defined under the address sanitizer by either compiler's test; the memory helpers then report
// -1.
#define FLOOD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLOOD_UNDER_ASAN 1
#endif
#endif

namespace tethering_test {

long residentKiB()
{
#if defined(FLOOD_UNDER_ASAN)
    return -1;
#else
    return platform::processStatusKiB("VmRSS");
#endif
}

long peakResidentKiB()
{
#if defined(FLOOD_UNDER_ASAN)
    return -1;
#else
    return platform::processStatusKiB("VmHWM");
#endif
}

bool resetPeakResident() { return platform::resetPeakResident(); }

quint32 loopbackHost(int n)
{
    if (n < 255)
        return (127u << 24) | quint32(n);
    const auto k = quint32(n - 255);
    return (127u << 24) | ((1 + k / 254) << 8) | (k % 254 + 1);
}

QString loopbackName(int n)
{
    const quint32 host = loopbackHost(n);
    // Takes the three low bytes of the host-order address, most significant first.
    return QStringLiteral("127.%1.%2.%3").arg((host >> 16) & 0xFF).arg((host >> 8) & 0xFF).arg(host & 0xFF);
}

QByteArray floodPairingRequest(
    int host, qint64 n, quint16 claimedPort, quint16 serverPort, const QString& text, bool wrongAnswer)
{
    const QString field = QStringLiteral("%1$%2").arg(loopbackName(host)).arg(claimedPort);
    // Host as 8 hex digits, n as 12, upper-cased: host 2, n 26 gives
    // {00000002-0000-4000-8000-00000000001A}, distinct for each host and n.
    const QString id = QStringLiteral("{%1-0000-4000-8000-%2}")
                           .arg(quint32(host), 8, 16, QLatin1Char('0'))
                           .arg(n, 12, 16, QLatin1Char('0'))
                           .toUpper();
    QByteArray bytes = QStringLiteral("TetheringRequestPair|%1|1|%2|Flood|%3|127.0.0.1$%4|Network~")
                           .arg(field, id, text)
                           .arg(serverPort)
                           .toUtf8();
    // The answer repeats the request's field and identifier, with forty '0' characters in the
    // answer's place.
    if (wrongAnswer)
        bytes += QStringLiteral("TetheringPassword|%1|1|%2|%3|Flood|%4~")
                     .arg(field, QString(40, QLatin1Char('0')), id, text)
                     .toUtf8();
    return bytes;
}

namespace {

sockaddr_in socketAddress(quint32 host, quint16 port)
{
    // Zero-initialised so the padding bytes are zero; host and port are converted to network byte
    // order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    return address;
}

// A socket of that type bound to the host, not blocking; -1 on failure.
int boundSocket(int type, quint32 host)
{
    // Non-blocking, so connect() returns EINPROGRESS instead of waiting.
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Port 0 lets the system pick one; the bind only fixes the source address.
    const sockaddr_in local = socketAddress(host, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Covers a send or recv that would wait and a non-blocking connect still in progress.
bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EALREADY;
}

// The other side closed the link (or refused it); reading what it sent.
bool closedByPeer(int fd)
{
    char scratch[512];
    // Reads and discards up to 512 bytes the server sent.
    const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (got == 0)
        return true;
    // ENOTCONN means still connecting, not closed; other errors such as a reset or refusal count
    // as closed.
    return got < 0 && !wouldBlock(errno) && errno != ENOTCONN;
}

} // namespace

// ---------------------------------------------------------------- thread

FloodThread::~FloodThread() { stop(); }

void FloodThread::start()
{
    // A second start() finds the flag already set and returns.
    if (running_.exchange(true))
        return;
    // Each subclass destructor calls stop() itself: once ~FloodThread runs, the subclass members
    // are gone.
    thread_ = std::thread([this] {
        while (running_.load()) {
            round();
            // The sleep follows each round, so stop() may wait up to a period plus a round.
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs_));
        }
        // finish() runs on the worker after its last round, so closing cannot race a send.
        finish();
    });
}

void FloodThread::stop()
{
    // Repeated stop() is harmless: after the first join the thread is no longer joinable.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

// ---------------------------------------------------------------- links

LinkFlood::LinkFlood(quint16 port, int firstHost, int hosts, int linksPerHost, QByteArray burst)
    : port_(port)
    , burst_(std::move(burst))
{
    // Entries per host are adjacent; every fd starts at -1, and the first round opens them.
    for (int h = 0; h < hosts; ++h) {
        for (int i = 0; i < linksPerHost; ++i) {
            Link link;
            link.host = loopbackHost(firstHost + h);
            links_.push_back(link);
        }
    }
}

LinkFlood::~LinkFlood() { stop(); }

void LinkFlood::openLink(Link& link)
{
    link.fd = boundSocket(SOCK_STREAM, link.host);
    // The burst starts over on a reopened link; counted is kept, so written counts each link once.
    link.sent = 0;
    if (link.fd < 0)
        return;
    const int on = 1;
    ::setsockopt(link.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const sockaddr_in to = socketAddress(loopbackHost(1), port_);
    // EINPROGRESS is accepted; open counts links still being made.
    if (::connect(link.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && !wouldBlock(errno)) {
        ::close(link.fd);
        link.fd = -1;
        return;
    }
    ++open;
}

void LinkFlood::closeLink(Link& link, bool byPeer)
{
    ::close(link.fd);
    link.fd = -1;
    --open;
    if (byPeer)
        ++closed;
}

void LinkFlood::round()
{
    for (Link& link : links_) {
        if (link.fd < 0) {
            // Closed links stay closed once reopen is cleared.
            if (reopen.load())
                openLink(link);
            continue;
        }
        if (closedByPeer(link.fd)) {
            closeLink(link, true);
            continue;
        }
        // After reopen is cleared, a link that never sent a byte is closed here and not counted in
        // closed.
        if (link.sent == 0 && !reopen.load()) {
            closeLink(link, false);
            continue;
        }
        // The burst first, then a byte each round.
        const bool trickle = link.sent >= burst_.size();
        const char* data = trickle ? "x" : burst_.constData() + link.sent;
        const qsizetype size = trickle ? 1 : burst_.size() - link.sent;
        const ssize_t n = ::send(link.fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A send on a link still connecting fails with a would-block error or ENOTCONN and is
        // tried again next round.
        if (n > 0 && !trickle) {
            link.sent += n;
            if (link.sent >= burst_.size() && !link.counted) {
                link.counted = true;
                ++written;
            }
        } else if (n < 0 && !wouldBlock(errno) && errno != ENOTCONN) {
            closeLink(link, true);
        }
    }
}

void LinkFlood::finish()
{
    // Links still open at the end are closed by us, not counted as closed.
    for (Link& link : links_) {
        if (link.fd >= 0)
            closeLink(link, false);
    }
}

// ---------------------------------------------------------------- datagrams

DatagramFlood::DatagramFlood(quint16 port, int firstHost, int hosts, int bytes, int perRound)
    : DatagramFlood(port, firstHost, hosts, QByteArray(bytes, 'x'), perRound)
{
}

DatagramFlood::DatagramFlood(quint16 port, int firstHost, int hosts, QByteArray datagram, int perRound)
    : port_(port)
    , datagram_(std::move(datagram))
    , perRound_(perRound)
{
    // With a 10 ms period each address sends perRound datagrams about a hundred times a second.
    periodMs_ = 10;
    for (int h = 0; h < hosts; ++h) {
        // An address whose bind fails is skipped, so sockets_ may hold fewer than hosts.
        const int fd = boundSocket(SOCK_DGRAM, loopbackHost(firstHost + h));
        if (fd >= 0)
            sockets_.push_back(fd);
    }
}

DatagramFlood::~DatagramFlood() { stop(); }

void DatagramFlood::round()
{
    const sockaddr_in to = socketAddress(loopbackHost(1), port_);
    for (int i = 0; i < perRound_; ++i) {
        for (int fd : sockets_) {
            // Datagrams refused for a full buffer are dropped and not counted.
            if (::sendto(fd, datagram_.constData(), size_t(datagram_.size()), MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&to), sizeof to)
                > 0)
                ++sent;
        }
    }
}

void DatagramFlood::finish()
{
    for (int fd : sockets_)
        ::close(fd);
    // Cleared so the descriptors are not closed twice.
    sockets_.clear();
}

// ---------------------------------------------------------------- deaf port

DeafListener::DeafListener(int host)
{
    fd_ = boundSocket(SOCK_STREAM, loopbackHost(host));
    if (fd_ < 0)
        return;
    // Accepted connections take this size; the system rounds it up to its least.
    const int small = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // A backlog of 1, and the port the system chose is read back; on failure port_ stays 0.
    if (::listen(fd_, 1) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(local.sin_port);
}

DeafListener::~DeafListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// ---------------------------------------------------------------- commands

CommandFlood::CommandFlood(
    quint16 port, int firstHost, int hosts, int perSecond, std::function<QByteArray(int host, qint64 n)> command)
    : port_(port)
    , perSecond_(perSecond)
    , command_(std::move(command))
{
    periodMs_ = 10;
    for (int h = 0; h < hosts; ++h) {
        Link link;
        // The number is kept, not the address, because command_ takes it.
        link.hostNumber = firstHost + h;
        links_.push_back(link);
    }
}

CommandFlood::~CommandFlood() { stop(); }

void CommandFlood::openLink(Link& link)
{
    // Unsent bytes of a dropped link are discarded, so a half-sent command is never finished on
    // the new link.
    link.unsent.clear();
    link.fd = boundSocket(SOCK_STREAM, loopbackHost(link.hostNumber));
    if (link.fd < 0)
        return;
    const sockaddr_in to = socketAddress(loopbackHost(1), port_);
    if (::connect(link.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && !wouldBlock(errno)) {
        ::close(link.fd);
        link.fd = -1;
    }
}

void CommandFlood::round()
{
    // What the rate asks since the last round, spread over the links.
    const auto now = std::chrono::steady_clock::now();
    // The first round assumes one period has passed.
    const qint64 elapsedUs = lastRound_.time_since_epoch().count() == 0
        ? qint64(periodMs_) * 1000
        : std::chrono::duration_cast<std::chrono::microseconds>(now - lastRound_).count();
    lastRound_ = now;
    // At least one command per round in all: 25,000 per second over 10,000 µs gives 250.
    const qint64 due = qMax<qint64>(1, qint64(perSecond_) * elapsedUs / 1000000);
    const qint64 count = qint64(links_.size());
    // What does not divide evenly goes to the links after those that had
    // it last round, so that with more links than commands a round every
    // sender still takes its turn.
    const qint64 extra = due % count;
    for (qint64 l = 0; l < count; ++l) {
        Link& link = links_[size_t(l)];
        // With 250 due over 64 links, each gets 3 and extra is 58; from nextExtra_ 0, links 0 to
        // 57 get 4. The next round starts the extras at link 58.
        const qint64 each = due / count + ((l - nextExtra_ + count) % count < extra ? 1 : 0);
        if (link.fd >= 0 && closedByPeer(link.fd)) {
            ::close(link.fd);
            link.fd = -1;
        }
        if (link.fd < 0)
            openLink(link);
        if (link.fd < 0)
            continue;
        // What the socket did not take waits; nothing more is made meanwhile.
        if (link.unsent.isEmpty()) {
            for (qint64 i = 0; i < each; ++i)
                link.unsent += command_(link.hostNumber, made_++);
        }
        const ssize_t n
            = ::send(link.fd, link.unsent.constData(), size_t(link.unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // Commands counted as they leave whole.
            const QByteArray gone = link.unsent.left(n);
            sent += gone.count('~');
            link.unsent.remove(0, n);
        }
    }
    // Moves the start of next round's extras past the links that just had them.
    nextExtra_ = (nextExtra_ + extra) % count;
}

void CommandFlood::finish()
{
    // Every link is closed by us; none is reopened, since this follows the last round.
    for (Link& link : links_) {
        if (link.fd >= 0)
            ::close(link.fd);
        link.fd = -1;
    }
}

} // namespace tethering_test
