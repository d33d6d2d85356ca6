// Two real Tabrix processes on this machine: the second start hands its
// arguments to the first. Each test has its own runtime folder (instance
// markers and sockets) and trace file, so tests may run side by side.
#include "instance/InstanceName.h"
#include "instance/SingleInstance.h"
#include "testing/TestPaths.h"
#include "testing/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        program_ = testing_support::binDir() + QStringLiteral("/Tabrix");
        ASSERT_TRUE(QFileInfo::exists(program_)) << program_.toStdString();
        trace_ = runtime_.filePath(QStringLiteral("trace.txt"));
        sample_ = testing_support::sourcePath(QStringLiteral("result-viewer/samples/T260101_260131.dde"));
    }
    void TearDown() override
    {
        for (QProcess* p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QProcess* launch(const QString& program, const QStringList& arguments)
    {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SUITE_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("SUITE_TRACE_FILE"), trace_);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        processes_ << process;
        EXPECT_TRUE(process->waitForStarted(testing_support::kEventWaitCeilingMs));
        return process;
    }

    // Starts the first instance and waits until its window takes hand-overs.
    QProcess* launchFirst(const QStringList& arguments = {})
    {
        QProcess* first = launch(program_, arguments);
        qputenv("SUITE_RUNTIME_DIR", runtime_.path().toUtf8());
        const QString socket
            = platform::handOverSocketPath(platform::instanceNameForPath(program_), QStringLiteral("TfrmTabrix"));
        qunsetenv("SUITE_RUNTIME_DIR");
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(socket) && timer.elapsed() < testing_support::kEventWaitCeilingMs
            && first->state() == QProcess::Running)
            QThread::msleep(50);
        EXPECT_TRUE(QFileInfo::exists(socket));
        return first;
    }

    // A second start: it must end by itself, quickly, without a window.
    void secondStart(const QStringList& arguments)
    {
        QProcess* second = launch(program_, arguments);
        ASSERT_TRUE(second->waitForFinished(testing_support::kEventWaitCeilingMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }

    QStringList traced() const
    {
        QFile file(trace_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir runtime_;
    QString program_;
    QString trace_;
    QString sample_;
    QList<QProcess*> processes_;
};

} // namespace

TEST_F(HandOver, ASecondStartHandsItsPathToTheRunningInstance)
{
    QProcess* first = launchFirst();
    secondStart({sample_});
    EXPECT_EQ(traced(),
        (QStringList{
            QStringLiteral("received \"%1\"").arg(sample_), QStringLiteral("opened %1 into sheet 1").arg(sample_)}));
    secondStart({sample_});
    EXPECT_EQ(traced().value(3), QStringLiteral("opened %1 into sheet 2").arg(sample_));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(HandOver, WordsAndNoArgumentsOnlyReachTheRunningInstanceAsText)
{
    QProcess* first = launchFirst();
    secondStart({});
    secondStart({QStringLiteral("open")});
    secondStart({QStringLiteral("exit")});
    secondStart({QStringLiteral("/") + sample_}); // UNC form: opened by the running instance
    EXPECT_EQ(traced(),
        (QStringList{QStringLiteral("received \"\""), QStringLiteral("received \"open\""),
            QStringLiteral("received \"exit\""), QStringLiteral("received \"/%1\"").arg(sample_),
            QStringLiteral("opened /%1 into sheet 1").arg(sample_)}));
    EXPECT_EQ(first->state(), QProcess::Running); // "exit" acts only in a first instance
}

TEST_F(HandOver, AFirstStartWithExitEndsByItself)
{
    QProcess* first = launch(program_, {sample_, QStringLiteral("exit")});
    ASSERT_TRUE(first->waitForFinished(testing_support::kEventWaitCeilingMs));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(traced(), QStringList{QStringLiteral("opened %1 into sheet 1").arg(sample_)});
}

TEST_F(HandOver, AFirstStartWithExitEndsEvenWhenItsFileFailsToOpen)
{
    QProcess* first = launch(program_, {runtime_.filePath(QStringLiteral("missing.dde")), QStringLiteral("exit")});
    ASSERT_TRUE(first->waitForFinished(testing_support::kEventWaitCeilingMs));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(traced().isEmpty());
}

TEST_F(HandOver, ACopyInAnotherFolderIsAnInstanceOfItsOwn)
{
    launchFirst();
    const QString copy = runtime_.filePath(QStringLiteral("Tabrix"));
    ASSERT_TRUE(QFile::copy(program_, copy));
    QFile::setPermissions(copy, QFile::permissions(program_));
    QProcess* other = launch(copy, {sample_});
    const QString opened = QStringLiteral("opened %1 into sheet 1").arg(sample_);
    QElapsedTimer timer;
    timer.start();
    while (!traced().contains(opened) && timer.elapsed() < testing_support::kEventWaitCeilingMs
        && other->state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_TRUE(traced().contains(opened));       // it opened the file itself
    EXPECT_EQ(other->state(), QProcess::Running); // and keeps running
}
