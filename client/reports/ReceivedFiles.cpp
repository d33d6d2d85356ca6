/*
 * Turns a received file resource into a stored file and then shows it. ReceiveFileResource drives
 * this: FileResourceKind maps the name to a kind, TReceivedFileTargets::takeTarget picks the path,
 * StoreReceivedFile writes the content, and ViewerFor chooses either a program to start or the
 * desktop's default opener. TReceivedFileTargets keeps pending report names by extension, so
 * requestReport must run before its report arrives for the fixed name to be used. Calibration
 * kinds always go to fixed paths and replace what is there.
 */
#include "ReceivedFiles.h"

#include "ReportNaming.h"
#include "ResourceNames.h"

#include "core/Exception.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// 1 MiB per write: a 2.5 MiB file goes out as writes of 1 MiB, 1 MiB and 0.5 MiB.
constexpr qint64 BlockSize = 1048576;

QString quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// Only report kinds reach this, since takeTarget returns earlier for calibrations; every kind
// other than dat and dde falls to "pdf".
QString reportExtension(TFileKind kind)
{
    switch (kind) {
    case TFileKind::ReportDat: return QStringLiteral("dat");
    case TFileKind::ReportDde: return QStringLiteral("dde");
    default: return QStringLiteral("pdf");
    }
}

} // namespace

std::optional<TFileKind> FileResourceKind(const QString& resourceName)
{
    // Built once on first call; QHash compares names exactly.
    static const QHash<QString, TFileKind> kinds = {
        {rn::ReportDat, TFileKind::ReportDat},
        {rn::ReportDde, TFileKind::ReportDde},
        {rn::ReportPdf, TFileKind::ReportPdf},
        {rn::CalibrationLib, TFileKind::CalibrationLib},
        {rn::CalibrationCal, TFileKind::CalibrationCal},
    };
    const auto found = kinds.constFind(resourceName);
    if (found == kinds.constEnd())
        return std::nullopt;
    return *found;
}

TReceivedFileTargets::TReceivedFileTargets(QString appPath)
    : appPath_(std::move(appPath))
{
}

QString TReceivedFileTargets::requestReport(const QString& base, const QString& ext)
{
    const QString path = FreeReportName(reportFolder(), base, ext);
    // A second request for the same extension before its report arrives replaces the first one's
    // base and path.
    pendingReports_.insert(ext, {base, path});
    return path;
}

QString TReceivedFileTargets::takeTarget(TFileKind kind, QDate today)
{
    if (kind == TFileKind::CalibrationLib)
        return appPath_ + QStringLiteral("Calibration/Calibration.lib");
    if (kind == TFileKind::CalibrationCal)
        return appPath_ + QStringLiteral("Calibration/Calibration.cal");
    const QString ext = reportExtension(kind);
    const auto pending = pendingReports_.constFind(ext);
    if (pending != pendingReports_.constEnd()) {
        const Pending request = *pending;
        // The request is consumed here, so the next report of this extension with no request of
        // its own gets today's counted name.
        pendingReports_.erase(pending);
        // The name was free at request time; if a file took it since, counting restarts from "
        // [2]" on the requested base.
        return QFileInfo::exists(request.path) ? NextFreeReportName(reportFolder(), request.base, ext) : request.path;
    }
    // Base is "T" plus today twice, for example "T<today>_<today>.dat", or its " [2]" form when
    // that file exists.
    return FreeReportName(reportFolder(), ReportBaseName({today, today}), ext);
}

TViewerStart ViewerFor(TFileKind kind, const QString& appPath, const QString& path, const QStringList& instType)
{
    switch (kind) {
    case TFileKind::ReportDat: return {appPath + QStringLiteral("Pagesmith"), quoted(path)};
    case TFileKind::ReportDde: return {appPath + QStringLiteral("Tabrix"), quoted(path)};
    case TFileKind::CalibrationLib:
    case TFileKind::CalibrationCal:
        // value(0) yields an empty type when none was received, so the parameters then begin with
        // a blank before the quoted path.
        return {appPath + QStringLiteral("Quorbit"), instType.value(0) + QLatin1Char(' ') + quoted(path)};
    case TFileKind::ReportPdf: break;
    }
    // PDF gets an empty program, which makes ReceiveFileResource open it with the desktop's
    // program.
    return {};
}

void StoreReceivedFile(const QByteArray& content, const QString& path)
{
    // QSaveFile writes beside the target and replaces it only at commit, so a failure before
    // commit leaves any old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw platform::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    for (qint64 offset = 0; offset < content.size(); offset += BlockSize) {
        const qint64 length = std::min(BlockSize, content.size() - offset);
        if (file.write(content.constData() + offset, length) != length) {
            const QString reason = file.errorString();
            // cancelWriting drops the partial temporary file before the error is raised.
            file.cancelWriting();
            throw platform::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
        }
    }
    // A full disk may take the last block into the file's buffer and refuse
    // it only here: the file is committed only when all of it was written.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw platform::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    }
    if (!file.commit())
        throw platform::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

bool ReceiveFileResource(const QString& resourceName, const QByteArray& content, TReceivedFileTargets& targets,
    const QStringList& instType, const TLogLine& log, QDate today)
{
    const std::optional<TFileKind> kind = FileResourceKind(resourceName);
    if (!kind)
        return false;
    // The target is taken, and any pending request erased, before storing, so a failed store does
    // not leave the request for a retry.
    const QString path = targets.takeTarget(*kind, today);
    try {
        StoreReceivedFile(content, path);
    } catch (const platform::Exception& failure) {
        log(failure.message());
        // Rethrown as TFileNotStored so callers can tell a storage failure apart; no viewer
        // starts.
        throw TFileNotStored(failure.message());
    }
    const TViewerStart viewer = ViewerFor(*kind, targets.appPath(), path, instType);
    if (viewer.program.isEmpty())
        OpenDocument(path);
    else
        ExecuteProgram(viewer.program, viewer.parameters, log);
    return true;
}
