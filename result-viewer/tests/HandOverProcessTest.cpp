// Two real Tabrix processes on this machine: the second start hands its
// arguments to the first. Each test has its own runtime folder (instance
// markers and sockets) and trace file, so tests may run side by side.
#include "instance/InstanceName.h"
#include "instance/SingleInstance.h"
#include "testing/TestPaths.h"
#include "testing/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The trace once it holds at least `lines` lines (the running instance
    // opens what it received after answering the start that handed it over).
    QStringList tracedLines(qsizetype lines) const
    {
        QElapsedTimer timer;
        timer.start();
        while (traced().size() < lines && timer.elapsed() < testing_support::kEventWaitCeilingMs)
            QThread::msleep(50);
        return traced();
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
    EXPECT_EQ(tracedLines(2),
        (QStringList{
            QStringLiteral("received \"%1\"").arg(sample_), QStringLiteral("opened %1 into sheet 1").arg(sample_)}));
    secondStart({sample_});
    EXPECT_EQ(tracedLines(4).value(3), QStringLiteral("opened %1 into sheet 2").arg(sample_));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(HandOver, WordsAndNoArgumentsOnlyReachTheRunningInstanceAsText)
{
    QProcess* first = launchFirst();
    secondStart({});
    secondStart({QStringLiteral("open")});
    secondStart({QStringLiteral("exit")});
    secondStart({QStringLiteral("/") + sample_}); // UNC form: opened by the running instance
    EXPECT_EQ(tracedLines(5),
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

// A missing file, and a pipe, which would wait for a writer for ever if it
// were read.
TEST_F(HandOver, AFirstStartWithExitEndsEvenWhenItsFileFailsToOpen)
{
    const QString pipe = runtime_.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {runtime_.filePath(QStringLiteral("missing.dde")), pipe}) {
        QFile::remove(trace_);
        QProcess* first = launch(program_, {path, QStringLiteral("exit")});
        ASSERT_TRUE(first->waitForFinished(testing_support::kEventWaitCeilingMs)) << path.toStdString();
        EXPECT_EQ(first->exitCode(), 0);
        const QStringList lines = traced();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("failed %1: ").arg(path))) << lines[0].toStdString();
    }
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

// Whatever becomes of a handed-over file, the start that handed it over
// ends; the running instance shows the failure (its box stays open, no one
// answers it here), leaves no sheet for the file, and takes the next file.
TEST_F(HandOver, ASecondStartWhoseFileFailsEndsAllTheSame)
{
    QList<QString> failing;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        QFile out(runtime_.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    failing << file("empty.csv", "\xEF\xBB\xBF") << runtime_.filePath(QStringLiteral("missing.csv"))
            << file("damaged.xls", "plain text, not a workbook at all, long enough to be read");
    failing << runtime_.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(failing.back()));
    failing << runtime_.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(failing.back()).constData(), 0600), 0);
    if (::geteuid() != 0) { // the superuser reads any file
        failing << file("unreadable.csv", "a,b\r\n1,2\r\n");
        ASSERT_TRUE(QFile::setPermissions(failing.back(), QFileDevice::Permissions()));
    }

    QProcess* first = launchFirst({sample_});
    ASSERT_EQ(tracedLines(1), QStringList{QStringLiteral("opened %1 into sheet 1").arg(sample_)});
    for (const QString& path : failing) {
        const qsizetype before = traced().size();
        secondStart({path});
        const QStringList after = tracedLines(before + 2);
        ASSERT_EQ(after.size(), before + 2) << path.toStdString();
        EXPECT_EQ(after[before], QStringLiteral("received \"%1\"").arg(path));
        EXPECT_TRUE(after[before + 1].startsWith(QStringLiteral("failed %1: ").arg(path)))
            << after[before + 1].toStdString();
    }
    const qsizetype before = traced().size();
    secondStart({sample_});
    EXPECT_EQ(tracedLines(before + 2).value(before + 1), QStringLiteral("opened %1 into sheet 2").arg(sample_));
    EXPECT_EQ(first->state(), QProcess::Running);
}
