#include "instance/SingleInstance.h"

#include "core/Exception.h"
#include "instance/InstanceName.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kHeaderBytes = 8;
// sun_path holds 108 bytes; leave room for the terminating zero.
constexpr qsizetype kMaxSocketPath = 100;

// A file name for the instance: the instance name itself, or a digest of it
// when the full path would not fit.
QString runtimePath(const QString& baseName, const QString& suffix, qsizetype limit)
{
    const QString dir = instanceRuntimeDir();
    QString path = dir + u'/' + baseName + suffix;
    if (path.toUtf8().size() > limit || (baseName + suffix).toUtf8().size() > 250) {
        const QByteArray digest
            = QCryptographicHash::hash(baseName.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
        path = dir + u'/' + QString::fromLatin1(digest) + suffix;
    }
    return path;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The socket address of a path; false when the path is empty or too long.
bool socketAddress(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

int connectTo(const QString& socketPath)
{
    sockaddr_un address;
    if (!socketAddress(socketPath.toUtf8(), address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool acquireInstanceMarker(const QString& instanceName)
{
    const QByteArray path = runtimePath(instanceName, QStringLiteral(".lock"), 4000).toUtf8();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception(
            QStringLiteral("Cannot create the instance marker: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // held, with the descriptor, until the process ends
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return false;
    throw Exception(
        QStringLiteral("Cannot lock the instance marker: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}

QString handOverSocketPath(const QString& instanceName, const QString& windowClass)
{
    return runtimePath(instanceName + u'.' + windowClass, QString(), kMaxSocketPath);
}

QByteArray encodeHandOverFrame(const QString& text)
{
    const quint32 byteCount = quint32((text.size() + 1) * 2);
    QByteArray frame(kHeaderBytes + qsizetype(byteCount), Qt::Uninitialized);
    qToLittleEndian<quint32>(0, frame.data());
    qToLittleEndian<quint32>(byteCount, frame.data() + 4);
    char* out = frame.data() + kHeaderBytes;
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), out + 2 * i);
    qToLittleEndian<quint16>(0, out + 2 * text.size());
    return frame;
}

bool takeHandOverFrame(QByteArray& buffer, QString& text)
{
    if (buffer.size() < kHeaderBytes)
        return false;
    const quint32 byteCount = qFromLittleEndian<quint32>(buffer.constData() + 4);
    if (byteCount > kMaxHandOverBytes)
        throw Exception(QStringLiteral("Hand-over text too large"));
    if (buffer.size() < kHeaderBytes + qsizetype(byteCount))
        return false;
    text.clear();
    const char* in = buffer.constData() + kHeaderBytes;
    // The text ends at its terminating zero (or at the end of the data).
    for (quint32 i = 0; i + 1 < byteCount; i += 2) {
        const char16_t c = qFromLittleEndian<quint16>(in + i);
        if (c == 0)
            break;
        text += QChar(c);
    }
    buffer.remove(0, kHeaderBytes + qsizetype(byteCount));
    return true;
}

bool sendHandOver(const QString& socketPath, const QString& text, int connectWaitMs, int answerWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    int fd = connectTo(socketPath);
    while (fd < 0 && waited.elapsed() < connectWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fd = connectTo(socketPath);
    }
    if (fd < 0)
        return false;
    bool answered = false;
    if (sendAll(fd, encodeHandOverFrame(text))) {
        // As a sent window message: wait until the receiver has handled it,
        // but not for ever: a receiver that does not answer still finds the
        // text when it next reads.
        pollfd answerReady{fd, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&answerReady, 1, answerWaitMs);
        } while (ready < 0 && errno == EINTR);
        char answer = 0;
        ssize_t n = 0;
        if (ready > 0) {
            do {
                n = ::recv(fd, &answer, 1, 0);
            } while (n < 0 && errno == EINTR);
        }
        answered = n == 1;
    }
    ::close(fd);
    return answered;
}

bool HandOverToRunningInstance(const QString& windowClass, const QStringList& arguments)
{
    try {
        const QString name = instanceNameForPath(currentExecutablePath());
        if (acquireInstanceMarker(name))
            return false;
        // The first instance may still be creating its window: give it a
        // few seconds before the arguments are given up.
        sendHandOver(handOverSocketPath(name, windowClass), arguments.mid(1).join(QString()), 5000);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

HandOverServer::HandOverServer(const QString& socketPath, std::function<void(const QString&)> handler, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
{
    const QByteArray path = socketPath.toUtf8();
    sockaddr_un address;
    if (!socketAddress(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Only this user may hand files over: the socket file is made with the
    // owner's rights alone (the mode of the unbound socket becomes the
    // file's), and set again once it exists.
    ::fchmod(fd, S_IRWXU);
    // A socket left by an instance that crashed is stale: this process holds
    // the instance marker now.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return;
    }
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(fd, 50) != 0) {
        ::unlink(path.constData());
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    boundPath_ = path;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &HandOverServer::onNewConnection);
}

HandOverServer::~HandOverServer()
{
    for (auto& [fd, connection] : connections_) {
        delete connection.notifier;
        ::close(fd);
    }
    connections_.clear();
    if (listenFd_ >= 0) {
        delete listenNotifier_;
        ::close(listenFd_);
        ::unlink(boundPath_.constData());
    }
}

bool HandOverServer::isListening() const { return listenFd_ >= 0; }

void HandOverServer::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // none left (or the sender gave up meanwhile)
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connections_.emplace(fd, Connection{notifier, QByteArray()});
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
    }
}

void HandOverServer::forget(std::unordered_map<int, Connection>::iterator connection)
{
    // The notifier may be the one whose signal runs now.
    connection->second.notifier->setEnabled(false);
    connection->second.notifier->deleteLater();
    connections_.erase(connection);
}

void HandOverServer::drop(int fd)
{
    const auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    forget(it);
    ::close(fd);
}

void HandOverServer::onReadable(int fd)
{
    const auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    QByteArray& buffer = it->second.buffer;
    bool ended = false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    QString text;
    bool complete = false;
    try {
        complete = takeHandOverFrame(buffer, text);
    } catch (const Exception&) {
        drop(fd);
        return;
    }
    if (!complete) {
        if (ended)
            drop(fd);
        return;
    }
    // One frame per connection: it leaves the server, which may even be gone
    // when the handler returns, and is answered once the handler is done,
    // whatever it did.
    forget(it);
    struct Answer {
        int fd;
        ~Answer()
        {
            const char done = 1;
            ::send(fd, &done, 1, MSG_NOSIGNAL); // a sender gone meanwhile is no fault
            ::close(fd);
        }
    } answer{fd};
    const std::function<void(const QString&)> handler = handler_;
    if (handler)
        handler(text);
}

} // namespace platform
