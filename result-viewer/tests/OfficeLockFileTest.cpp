/*
 * Tests how a document's office lock file is named and read, and when a lock counts as left behind
 * by an ended office session. The first test writes raw lock lines beside a document and checks
 * the user and host that `ReadOfficeLock` returns. The second builds `OfficeLock` values directly
 * and shows that `LeftByEndedOfficeOfThisUser` requires a matching login, a matching host and no
 * process holding the document open.
 */
#include "export/OfficeLockFile.h"

#include "testing/TestWaits.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace tabrix;

namespace {

// Login name of the effective user, or an empty string when the password database has no entry for
// it.
QString thisLogin()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// An `ASSERT_TRUE` failure here returns only from this helper, so the calling test carries on.
// `WriteOnly` truncates, so each write replaces the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(OfficeLockFile, FieldsOfTheLockBesideTheDocument)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("result 1.xls"));
    // The lock sits in the document's directory. No lock exists yet, so reading yields an empty
    // optional.
    EXPECT_EQ(OfficeLockPath(document), dir.filePath(QStringLiteral(".~lock.result 1.xls#")));
    EXPECT_FALSE(ReadOfficeLock(document));

    // A backslash escapes a comma or semicolon. An empty first field makes `user()` fall back to
    // the login field. Even an empty lock file still yields a lock with empty fields.
    const struct {
        QByteArray line;
        const char* user;
        const char* host;
    } cases[] = {
        {"Maria Lopez,mlopez,lab-pc-3,01.01.2026 10:00,file:///home/mlopez/.config/office/4;\n", "Maria Lopez",
            "lab-pc-3"},
        {",mlopez,lab\\,3,01.01.2026 10:00,file:///home/mlopez/x;", "mlopez", "lab,3"},
        {"M\xC3\xBCller\\;,,,,;", "M\xC3\xBCller;", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        writeFile(OfficeLockPath(document), c.line);
        const std::optional<OfficeLock> lock = ReadOfficeLock(document);
        ASSERT_TRUE(lock) << c.line.constData();
        EXPECT_EQ(lock->user(), QString::fromUtf8(c.user)) << c.line.constData();
        EXPECT_EQ(lock->host, QString::fromUtf8(c.host)) << c.line.constData();
    }
}

// Only a lock of this user on this host that no process holds any more is
// one left behind.
TEST(OfficeLockFile, ALockIsLeftBehindOnlyWhenNothingHoldsTheDocument)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("result.xls"));
    writeFile(document, "workbook");
    const QString host = QSysInfo::machineHostName();
    const auto lock = [&](const QString& login, const QString& lockHost) {
        return OfficeLock{OfficeLockPath(document), QString(), login, lockHost};
    };
    // The host comparison ignores case.
    EXPECT_TRUE(LeftByEndedOfficeOfThisUser(lock(thisLogin(), host), document));
    EXPECT_TRUE(LeftByEndedOfficeOfThisUser(lock(thisLogin(), host.toUpper()), document));
    EXPECT_FALSE(LeftByEndedOfficeOfThisUser(lock(thisLogin() + u'x', host), document));
    EXPECT_FALSE(LeftByEndedOfficeOfThisUser(lock(thisLogin(), QStringLiteral("elsewhere")), document));
    // An empty login and host never match this user.
    EXPECT_FALSE(LeftByEndedOfficeOfThisUser(lock(QString(), QString()), document));

    // Another program holding the document open.
    QProcess holder;
    // `sleep` keeps the document open as its standard input until it is killed.
    holder.setStandardInputFile(document);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted(testing_support::kEventWaitCeilingMs));
    EXPECT_TRUE(DocumentHeldOpen(document));
    EXPECT_FALSE(LeftByEndedOfficeOfThisUser(lock(thisLogin(), host), document));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(testing_support::kEventWaitCeilingMs));
    // With the holder gone, the same lock counts as left behind again.
    EXPECT_FALSE(DocumentHeldOpen(document));
    EXPECT_TRUE(LeftByEndedOfficeOfThisUser(lock(thisLogin(), host), document));
}
