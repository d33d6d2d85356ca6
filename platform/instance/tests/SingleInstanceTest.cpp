#include "core/Exception.h"
#include "instance/InstanceName.h"
#include "instance/SingleInstance.h"
#include "testing/TestWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Every test gets its own runtime folder, so parallel tests never meet.
class PrivateRuntime : public ::testing::Test {
protected:
    void SetUp() override { qputenv("SUITE_RUNTIME_DIR", dir_.path().toUtf8()); }
    void TearDown() override { qunsetenv("SUITE_RUNTIME_DIR"); }
    QTemporaryDir dir_;
};

} // namespace

TEST(InstanceName, IsTheUpperCasedPathWithSlashesReplaced)
{
    EXPECT_EQ(instanceNameForPath(QStringLiteral("/no/such/Tools/Viewer.bin")), u"_NO_SUCH_TOOLS_VIEWER.BIN");
    EXPECT_EQ(instanceNameForPath(QStringLiteral("/no/such/tools/viewer.BIN")),
              instanceNameForPath(QStringLiteral("/NO/SUCH/TOOLS/VIEWER.bin")));
    EXPECT_NE(instanceNameForPath(QStringLiteral("/a/Viewer")), instanceNameForPath(QStringLiteral("/b/Viewer")));
}

TEST_F(PrivateRuntime, TheMarkerIsHeldByTheFirstTakerOnly)
{
    EXPECT_TRUE(acquireInstanceMarker(QStringLiteral("_TMP_ONE")));
    EXPECT_FALSE(acquireInstanceMarker(QStringLiteral("_TMP_ONE")));
    EXPECT_TRUE(acquireInstanceMarker(QStringLiteral("_TMP_TWO")));
}

TEST(HandOverFrame, CarriesTheTextWithItsTerminatingZero)
{
    const QByteArray frame = encodeHandOverFrame(QStringLiteral("/data/Ré.dde"));
    EXPECT_EQ(frame.size(), 8 + (12 + 1) * 2);
    EXPECT_EQ(frame.mid(0, 8), QByteArray("\0\0\0\0\x1A\0\0\0", 8));
    QByteArray buffer = frame.left(10);
    QString text;
    EXPECT_FALSE(takeHandOverFrame(buffer, text)); // incomplete
    buffer = frame + encodeHandOverFrame(QString());
    ASSERT_TRUE(takeHandOverFrame(buffer, text));
    EXPECT_EQ(text, u"/data/Ré.dde");
    ASSERT_TRUE(takeHandOverFrame(buffer, text));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(buffer.isEmpty());

    QByteArray huge("\0\0\0\0\0\0\0\x7F", 8);
    EXPECT_THROW(takeHandOverFrame(huge, text), Exception);
}

TEST_F(PrivateRuntime, TheSenderWaitsUntilTheReceiverHasHandledTheText)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_VIEWER"), QStringLiteral("TfrmTabrix"));
    QStringList received;
    std::atomic<bool> handled{false};
    HandOverServer server(path, [&](const QString& text) {
        received << text;
        handled = true;
    });
    ASSERT_TRUE(server.isListening());

    std::atomic<bool> answered{false};
    std::atomic<bool> sawHandled{false};
    std::thread sender([&] {
        answered = sendHandOver(path, QStringLiteral("/tmp/a.dde"), testing_support::kEventWaitCeilingMs);
        sawHandled = handled.load();
    });
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < testing_support::kEventWaitCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(sawHandled);
    EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/a.dde")});
}

TEST_F(PrivateRuntime, NobodyListeningMeansNoAnswer)
{
    const QString path = handOverSocketPath(QStringLiteral("_TMP_NOBODY"), QStringLiteral("TfrmTabrix"));
    EXPECT_FALSE(sendHandOver(path, QStringLiteral("x"), 100));
}

TEST_F(PrivateRuntime, LongInstanceNamesStillGiveUsableSocketPaths)
{
    const QString name = QString(300, u'X');
    const QString path = handOverSocketPath(name, QStringLiteral("TfrmTabrix"));
    EXPECT_LE(path.toUtf8().size(), 100);
    EXPECT_NE(path, handOverSocketPath(name + u'Y', QStringLiteral("TfrmTabrix")));
    EXPECT_TRUE(acquireInstanceMarker(name));
}
