#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <unordered_map>

class QSocketNotifier;

namespace platform {

// Single instance per program path. A lock file named after the instance
// plays the named mutex: the first process to lock it keeps it locked until
// it ends, and the system drops the lock with the process. A local socket
// named after the instance and the main window's class plays the window: the
// running instance listens on it once its window exists, and a second start
// hands its arguments over in one frame (a 32-bit tag, a 32-bit byte count,
// the UTF-16 text with its terminating zero, little-endian), then waits until
// the receiver has handled the text and answered (within a bound).

// Takes the instance marker. True when this process is the first instance;
// the marker is then held until the process ends. False when another process
// holds it. Throws platform::Exception when the marker cannot be made.
bool acquireInstanceMarker(const QString& instanceName);

// The socket path for an instance and window class.
QString handOverSocketPath(const QString& instanceName, const QString& windowClass);

QByteArray encodeHandOverFrame(const QString& text);
// Takes one complete frame off the front of `buffer`. False while the frame
// is incomplete; throws platform::Exception for a frame larger than the
// receiver accepts.
bool takeHandOverFrame(QByteArray& buffer, QString& text);
// The largest hand-over text accepted, in bytes.
constexpr quint32 kMaxHandOverBytes = 1u << 20;

// How long a sender waits at most for the receiver's answer: the receiver
// answers once it has the text, so only a receiver that does not run its
// event loop makes a sender wait that long.
constexpr int kHandOverAnswerWaitMs = 10000;

// Sends the text to the running instance and blocks until it answers, at
// most `answerWaitMs`. Keeps trying to connect for `connectWaitMs` while the
// instance has no window yet. False when nobody answered.
bool sendHandOver(
    const QString& socketPath, const QString& text, int connectWaitMs, int answerWaitMs = kHandOverAnswerWaitMs);

// The start-up test: when another instance of this executable runs, hands
// arguments 1..n (joined without separator) to its window and returns true,
// and this process must end. A failure of the test itself returns false.
bool HandOverToRunningInstance(const QString& windowClass, const QStringList& arguments);

// The receiving side, owned by the running instance's main window.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    // `handler` runs for every text handed over and must not throw (enter it
    // through the default handler); the sender is answered once it returns.
    HandOverServer(const QString& socketPath, std::function<void(const QString&)> handler, QObject* parent = nullptr);
    ~HandOverServer() override;
    bool isListening() const;

private:
    // A sender connected and not yet answered.
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QByteArray buffer; // bytes of a frame still incomplete
    };
    void onNewConnection();
    void onReadable(int fd);
    // Stops watching the connection and lets it go; its socket stays open.
    void forget(std::unordered_map<int, Connection>::iterator connection);
    // Forgets the connection and closes its socket.
    void drop(int fd);

    int listenFd_ = -1;
    QByteArray boundPath_;
    QSocketNotifier* listenNotifier_ = nullptr;
    std::unordered_map<int, Connection> connections_;
    std::function<void(const QString&)> handler_;
};

} // namespace platform
