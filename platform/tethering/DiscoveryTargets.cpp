/*
 * Turns the semicolon-separated targets setting into addresses to send to and host names to look
 * up later. Each trimmed entry is classified in order: the broadcast keyword, a dotted address
 * ending in .0, a single dotted IPv4 address, and otherwise a host name. Targets are appended in
 * the order of the setting, duplicates included.
 */
#include "tethering/DiscoveryTargets.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace tethering {

namespace {

bool isDottedIPv4(const QString& text)
{
    // The pattern requires four dot-separated decimal groups, so setAddress never sees shorter
    // IPv4 forms; setAddress then rejects groups above 255.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    QHostAddress address;
    return pattern.match(text).hasMatch() && address.setAddress(text)
        && address.protocol() == QAbstractSocket::IPv4Protocol;
}

void addInterfaceBroadcasts(QList<DiscoveryTargets::Target>& out)
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // Only interfaces that are up and can broadcast; each IPv4 entry with a broadcast address
        // gives one target carrying the interface's own address.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull())
                out << DiscoveryTargets::Target{entry.broadcast(), entry.ip()};
        }
    }
}

} // namespace

DiscoveryTargets parseDiscoveryTargets(const QString& setting)
{
    DiscoveryTargets targets;
    for (const QString& raw : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        // A part made only of spaces gets past SkipEmptyParts and is dropped here.
        if (entry.isEmpty())
            continue;
        if (entry.compare(QLatin1String("broadcast"), Qt::CaseInsensitive) == 0
            || entry == QLatin1String("255.255.255.255")) {
            addInterfaceBroadcasts(targets.addresses);
        } else if (isDottedIPv4(entry) && entry.endsWith(QLatin1String(".0"))) {
            const quint32 base = QHostAddress(entry).toIPv4Address() & 0xFFFFFF00u;
            for (quint32 host = 1; host <= 254; ++host)
                targets.addresses << DiscoveryTargets::Target{QHostAddress(base | host), {}};
        } else if (isDottedIPv4(entry)) {
            targets.addresses << DiscoveryTargets::Target{QHostAddress(entry), {}};
        } else {
            targets.hostNames << entry;
        }
    }
    return targets;
}

} // namespace tethering
