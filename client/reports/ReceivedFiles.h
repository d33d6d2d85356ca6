#pragma once

#include "ExecuteProgram.h"

#include "core/Exception.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The file resources that the server sends.
enum class TFileKind { ReportDat, ReportDde, ReportPdf, CalibrationLib, CalibrationCal };

// The kind of a resource name, or nothing when it is no file resource.
std::optional<TFileKind> FileResourceKind(const QString& resourceName);

// Where received files go. Each kind keeps its own target, so that a
// calibration arriving between a report request and its report cannot send
// the report over the calibration library. A report that arrives with no
// request of its own gets a fresh counted name and never replaces a file.
class TReceivedFileTargets {
public:
    // `appPath` is the client's folder with a trailing '/'.
    explicit TReceivedFileTargets(QString appPath = {});

    const QString& appPath() const { return appPath_; }
    QString reportFolder() const { return appPath_ + QStringLiteral("Reports/"); }

    // A report request: the file name is fixed now (counted when taken) and
    // kept for the report of that extension ("dat" or "dde").
    QString requestReport(const QString& base, const QString& ext);

    // The path that a received file of this kind is written to. A report
    // takes the name its request fixed (counted afresh when that file has
    // appeared meanwhile); without one, today's name, counted when taken.
    QString takeTarget(TFileKind kind, QDate today);

private:
    struct Pending {
        QString base;
        QString path;
    };
    QString appPath_;
    QHash<QString, Pending> pendingReports_; // by extension
};

// The program that shows a received file, and its parameter string.
struct TViewerStart {
    QString program; // empty: open the file itself with the desktop's program
    QString parameters;
};
TViewerStart ViewerFor(TFileKind kind, const QString& appPath, const QString& path, const QStringList& instType);

// Writes the whole content to `path` in blocks of 1 MiB, replacing a file of
// that name only once everything is written. A failure raises with the path
// and the reason and leaves no partial file behind.
void StoreReceivedFile(const QByteArray& content, const QString& path);

// A received file that could not be stored: nothing of it was kept.
class TFileNotStored : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// One received file resource: stored at its target, then shown by its
// program. A file that cannot be stored is logged and raises TFileNotStored
// with the path and the reason; no program starts. Returns false when the
// name is no file resource.
bool ReceiveFileResource(const QString& resourceName, const QByteArray& content, TReceivedFileTargets& targets,
    const QStringList& instType, const TLogLine& log, QDate today = QDate::currentDate());
