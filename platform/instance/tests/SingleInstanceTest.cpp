/*
 * Tests the single-instance pieces against a private runtime folder: the instance name and marker,
 * the hand-over frame format, and a HandOverServer fed by sendHandOver or by raw Unix sockets. The
 * server reads and answers only from event-loop notifications, so server tests run the Qt event
 * loop on the test thread through pumpUntil while the sender blocks on another thread. Raw sockets
 * play a stale socket file, broken senders and a receiver that never answers. Every wait is capped
 * by kEventWaitCeilingMs.
 */
#include "core/Exception.h"
#include "instance/InstanceName.h"
#include "instance/SingleInstance.h"
#include "testing/TestWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Every test gets its own runtime folder, so parallel tests never meet.
class PrivateRuntime : public ::testing::Test {
protected:
    // Points SUITE_RUNTIME_DIR at this fixture's own temporary folder before each test body runs.
    void SetUp() override { qputenv("SUITE_RUNTIME_DIR", dir_.path().toUtf8()); }
    // Unset before dir_ is destroyed, so a later test without the fixture never sees a folder that
    // no longer exists.
    void TearDown() override { qunsetenv("SUITE_RUNTIME_DIR"); }
    QTemporaryDir dir_;
};

// Runs the event loop until the condition holds or a real hang is plain.
template <typename Condition> bool pumpUntil(Condition condition)
{
    // The condition is checked before each slice of at most 20 ms of event processing and once
    // more after the loop, so a condition met in the last slice still counts even when the ceiling
    // was reached.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < testing_support::kEventWaitCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Copies the UTF-8 path into a zero-initialised address, so the byte after the path stays its
// terminator; the path must be shorter than sun_path.
sockaddr_un socketAddress(const QString& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toUtf8();
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

// A bare stream socket with no framing, so a test can send bytes the protocol forbids; -1 when
// socket() or connect() fails, and in the latter case the socket is closed first.
int rawConnect(const QString& socketPath)
{
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket bound at the path (-1 when that fails), as a program leaves it.
int rawBind(const QString& socketPath)
{
    // Bound but never listening, so connecting to it is refused, and closing the fd leaves the
    // socket file at the path.
    const sockaddr_un address = socketAddress(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Hands the text over from another thread while this one runs the server.
bool handOverWhilePumping(const QString& path, const QString& text)
{
    // Atomics, because the sender thread writes these flags while this thread reads them between
    // event-loop slices.
    std::atomic<bool> done{false};
    std::atomic<bool> answered{false};
    std::thread sender([&] {
        // The ceiling is the connect wait, so a server that is not listening yet is retried rather
        // than failing at once.
        answered = sendHandOver(path, text, testing_support::kEventWaitCeilingMs);
        done = true;
    });
    // The server answers only from this thread's event loop, so joining without pumping would
    // leave the sender waiting until its answer wait ran out.
    pumpUntil([&] { return done.load(); });
    sender.join();
    return answered;
}

} // namespace

// Letters are upper-cased and slashes become underscores, so paths that differ only in case give
// one name and different folders give different names.
TEST(InstanceName, IsTheUpperCasedPathWithSlashesReplaced)
{
    EXPECT_EQ(instanceNameForPath(QStringLiteral("/no/such/Tools/Viewer.bin")), u"_NO_SUCH_TOOLS_VIEWER.BIN");
    EXPECT_EQ(instanceNameForPath(QStringLiteral("/no/such/tools/viewer.BIN")),
        instanceNameForPath(QStringLiteral("/NO/SUCH/TOOLS/VIEWER.bin")));
    EXPECT_NE(instanceNameForPath(QStringLiteral("/a/Viewer")), instanceNameForPath(QStringLiteral("/b/Viewer")));
}

TEST_F(PrivateRuntime, TheMarkerIsHeldByTheFirstTakerOnly)
{
    // A second take of the same name is refused even within this process, while a different name
    // is still free.
    EXPECT_TRUE(acquireInstanceMarker(QStringLiteral("_TMP_ONE")));
    EXPECT_FALSE(acquireInstanceMarker(QStringLiteral("_TMP_ONE")));
    EXPECT_TRUE(acquireInstanceMarker(QStringLiteral("_TMP_TWO")));
}

TEST(HandOverFrame, CarriesTheTextWithItsTerminatingZero)
{
    // 12 UTF-16 units (é is one) plus the terminating zero, two bytes each, after the 8-byte
    // header.
    const QByteArray frame = encodeHandOverFrame(QStringLiteral("/data/Ré.dde"));
    EXPECT_EQ(frame.size(), 8 + (12 + 1) * 2);
    // The header holds a zero tag, then the byte count 0x1A = 26 = 13 units times 2, both
    // little-endian.
    EXPECT_EQ(frame.mid(0, 8), QByteArray("\0\0\0\0\x1A\0\0\0", 8));
    // Ten bytes: the header and a single UTF-16 unit of text, so the frame is incomplete.
    QByteArray buffer = frame.left(10);
    QString text;
    EXPECT_FALSE(takeHandOverFrame(buffer, text)); // incomplete
    // Two frames back to back, the second with empty text, show that each take removes exactly one
    // frame from the front.
    buffer = frame + encodeHandOverFrame(QString());
    ASSERT_TRUE(takeHandOverFrame(buffer, text));
    EXPECT_EQ(text, u"/data/Ré.dde");
    ASSERT_TRUE(takeHandOverFrame(buffer, text));
    EXPECT_EQ(text, u"");
    // The empty frame still carries its terminator, and taking it leaves nothing behind.
    EXPECT_TRUE(buffer.isEmpty());

    // Only a header, whose count field has its top byte set, far above kMaxHandOverBytes: the
    // count alone throws, without waiting for any body.
    QByteArray huge("\0\0\0\0\0\0\0\x7F", 8);
    EXPECT_THROW(takeHandOverFrame(huge, text), Exception);
}

TEST_F(PrivateRuntime, TheSenderWaitsUntilTheReceiverHasHandledTheText)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_VIEWER"), QStringLiteral("TfrmTabrix"));
    QStringList received;
    std::atomic<bool> handled{false};
    // The handler runs on this thread inside pumpUntil; handled is atomic because the sender
    // thread reads it.
    HandOverServer server(path, [&](const QString& text) {
        received << text;
        handled = true;
    });
    ASSERT_TRUE(server.isListening());

    std::atomic<bool> answered{false};
    std::atomic<bool> sawHandled{false};
    std::thread sender([&] {
        answered = sendHandOver(path, QStringLiteral("/tmp/a.dde"), testing_support::kEventWaitCeilingMs);
        // Read right after sendHandOver returns, so true shows the answer came only after the
        // handler had run.
        sawHandled = handled.load();
    });
    // Pumped until the sender is answered; join then waits only for the sender's final read of
    // handled.
    pumpUntil([&] { return answered.load(); });
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(sawHandled);
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/a.dde")});
}

TEST_F(PrivateRuntime, OnlyTheOwnerMayConnectAndTheSocketGoesWithTheServer)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_OWNER"), QStringLiteral("TfrmTabrix"));
    {
        // A stale socket file of a crashed instance is replaced.
        const int stale = rawBind(path);
        ASSERT_GE(stale, 0);
        ::close(stale);
    }
    {
        // Built over the leftover file: isListening holds only if the server replaces the stale
        // socket file.
        HandOverServer server(path, [](const QString&) {});
        ASSERT_TRUE(server.isListening());
        // Every group and other permission bit must be clear on the socket file, so only the
        // owning user can connect.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
        EXPECT_TRUE(handOverWhilePumping(path, QStringLiteral("x")));
    }
    // Once the server is destroyed, its socket file is gone from the path.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Senders that break the protocol are cut off; the next one is served.
TEST_F(PrivateRuntime, BrokenSendersAreCutOffAndTheNextIsServed)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_BROKEN"), QStringLiteral("TfrmTabrix"));
    QStringList received;
    HandOverServer server(path, [&](const QString& text) { received << text; });
    ASSERT_TRUE(server.isListening());

    // A frame larger than accepted: the receiver ends the connection.
    const int huge = rawConnect(path);
    ASSERT_GE(huge, 0);
    // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE in the test process.
    ASSERT_EQ(::send(huge, "\0\0\0\0\0\0\0\x7F", 8, MSG_NOSIGNAL), 8);
    char byte = 0;
    // recv returning 0 means the server closed its end; MSG_DONTWAIT keeps the poll from blocking
    // the event loop the server runs on.
    EXPECT_TRUE(pumpUntil([&] { return ::recv(huge, &byte, 1, MSG_DONTWAIT) == 0; }));
    ::close(huge);

    // Half a frame, then the sender goes: nothing is handled.
    const int half = rawConnect(path);
    ASSERT_GE(half, 0);
    const QByteArray frame = encodeHandOverFrame(QStringLiteral("half"));
    // Ten bytes are a full header and one UTF-16 unit; the socket then closes, so the server has
    // only a partial buffer to drop.
    ASSERT_EQ(::send(half, frame.constData(), 10, MSG_NOSIGNAL), 10);
    ::close(half);

    // Served after both broken senders, and received holds only this text.
    EXPECT_TRUE(handOverWhilePumping(path, QStringLiteral("/tmp/b.csv")));
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/b.csv")});
}

TEST_F(PrivateRuntime, NobodyListeningMeansNoAnswer)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_NOBODY"), QStringLiteral("TfrmTabrix"));
    // Nothing is bound at the path; after a 100 ms connect wait the send gives up and returns
    // false.
    EXPECT_FALSE(sendHandOver(path, QStringLiteral("x"), 100));
}

// A receiver that takes the connection into its queue but never reads or
// answers (its program hangs): the sender gives up waiting and ends.
TEST_F(PrivateRuntime, ASenderDoesNotWaitForeverForAnAnswer)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_HUNG"), QStringLiteral("TfrmTabrix"));
    // Bound and listening, so the kernel queues the connection and takes the frame, but nothing
    // ever reads or answers it.
    const int hung = rawBind(path);
    ASSERT_GE(hung, 0);
    ASSERT_EQ(::listen(hung, 5), 0);
    // 100 ms to connect and 200 ms for the answer: false once the answer wait runs out.
    EXPECT_FALSE(sendHandOver(path, QStringLiteral("/tmp/a.dde"), 100, 200));
    ::close(hung);
    ::unlink(path.toUtf8().constData());

    // Once the program runs again, hand-overs are answered.
    HandOverServer server(path, [](const QString&) {});
    // A fresh server on the same path, now that the hung socket and its file are gone.
    ASSERT_TRUE(server.isListening());
    EXPECT_TRUE(handOverWhilePumping(path, QStringLiteral("/tmp/a.dde")));
}

TEST_F(PrivateRuntime, LongInstanceNamesStillGiveUsableSocketPaths)
{
    // A 300-character name is too long to put into a Unix socket address as it stands.
    const QString name = QString(300, u'X');
    const QString path = handOverSocketPath(name, QStringLiteral("TfrmTabrix"));
    // At most 100 bytes, which fits sun_path with its terminator.
    EXPECT_LE(path.toUtf8().size(), 100);
    // Shortening must still keep different names apart.
    EXPECT_NE(path, handOverSocketPath(name + u'Y', QStringLiteral("TfrmTabrix")));
    // The marker accepts the same long name.
    EXPECT_TRUE(acquireInstanceMarker(name));
}
