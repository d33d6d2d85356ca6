#pragma once

#include <QString>
#include <optional>

namespace tabrix {

// The lock file an office keeps beside a document it holds open,
// ".~lock.<name>#": one line of comma-separated fields (a backslash takes the
// next character as it is) naming the office's user, the login, the host,
// the time and the office profile, ended by ';'.
struct OfficeLock {
    QString path; // of the lock file
    QString userName;
    QString login;
    QString host;

    // Who holds the document, for the user: the office's user name, else
    // the login; empty when the lock names neither.
    QString user() const { return userName.isEmpty() ? login : userName; }
};

QString OfficeLockPath(const QString& document);

// The lock file beside the document; nothing when there is none or it cannot
// be read.
std::optional<OfficeLock> ReadOfficeLock(const QString& document);

// Whether a process holds the document open: a lock on it, or an open
// handle among the processes this user may look into.
bool DocumentHeldOpen(const QString& document);

// A lock that an office of this user on this host left behind when it ended
// without closing the document (it crashed or was killed): no process holds
// the document any more. Such a lock only stands in the way of a save.
bool LeftByEndedOfficeOfThisUser(const OfficeLock& lock, const QString& document);

} // namespace tabrix
