/*
 * Converts app profile records to and from the text of a profile list. Each profile becomes one
 * line of seven "|"-joined fields, with its connections packed into the seventh as
 * "protocol,adapter,connection;" entries, and the list closes with the end marker.
 * encodeProfileList is built on profileDescription and encodeConnections, and decodeProfileList
 * reverses that layout, dropping whatever does not fit it.
 */
#include "tethering/ProfileList.h"

#include <QStringList>

namespace tethering {

namespace {

QString escapeBar(QString field)
{
    field.replace(QLatin1Char('|'), QLatin1String("\\|"));
    return field;
}

} // namespace

QString encodeConnections(const QList<TTetheringConnection>& connections)
{
    QString text;
    for (const TTetheringConnection& c : connections)
        text += c.ProtocolType + QLatin1Char(',') + c.AdapterType + QLatin1Char(',') + c.Connection + QLatin1Char(';');
    return text;
}

QString profileDescription(const TTetheringProfileInfo& p)
{
    const QStringList fields{p.ManagerIdentifier, p.ProfileIdentifier, p.ProfileText, p.ProfileGroup, p.ProfileType,
        QString::number(p.ProfileVersion), encodeConnections(p.AllowedConnections)};
    QStringList escaped;
    for (const QString& f : fields)
        escaped << escapeBar(f);
    return escaped.join(QLatin1Char('|'));
}

QString encodeProfileList(const QList<TTetheringProfileInfo>& profiles)
{
    QString list;
    for (const TTetheringProfileInfo& p : profiles)
        list += profileDescription(p) + QLatin1Char('\n');
    // The marker comes after the last record's line feed, so a list of no profiles is the marker
    // alone.
    list += QLatin1String(kEndProfiles);
    return list;
}

QList<TTetheringProfileInfo> decodeProfileList(const QString& parameter, int* skipped)
{
    QString body = parameter;
    if (body.endsWith(QLatin1String(kEndProfiles)))
        body.chop(qsizetype(sizeof(kEndProfiles) - 1));
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    int dropped = 0;
    QList<TTetheringProfileInfo> profiles;
    for (const QString& record : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = record.split(QLatin1Char('|'));
        bool versionOk = false;
        // The version is read only when the field count is right, so fields.at(5) is never out of
        // range; a version field of "x" leaves versionOk false, and the record is dropped and
        // counted.
        const int version = fields.size() == 7 ? fields.at(5).toInt(&versionOk) : 0;
        if (fields.size() != 7 || !versionOk) {
            ++dropped;
            continue;
        }
        TTetheringProfileInfo p;
        p.ManagerIdentifier = fields.at(0);
        p.ProfileIdentifier = fields.at(1);
        p.ProfileText = fields.at(2);
        p.ProfileGroup = fields.at(3);
        p.ProfileType = fields.at(4);
        p.ProfileVersion = version;
        for (const QString& entry : fields.at(6).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(QLatin1Char(','));
            // A bad connection entry is skipped without touching the dropped count, which counts
            // whole records only: "TCP,Network;" has two parts and is lost while its profile is
            // kept.
            if (parts.size() != 3)
                continue;
            p.AllowedConnections << TTetheringConnection{parts.at(0), parts.at(1), parts.at(2)};
        }
        profiles << p;
    }
    if (skipped)
        *skipped = dropped;
    return profiles;
}

} // namespace tethering
