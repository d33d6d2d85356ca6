/*
 * Builds tethering settings from an INI section. Each key that is present overrides the struct's
 * default: numbers are checked against a fixed range for that key, and text keys are taken as they
 * stand. Both port ranges must also be non-empty. Any failure throws platform::Exception naming
 * the key, its value and its default. The anonymous helpers parse and check the numbers, load
 * applies them to a fresh default instance, and withPorts copies settings with other port ranges.
 */
#include "tethering/TetheringSettings.h"

#include "core/Exception.h"
#include "core/IniFile.h"

#include <functional>
#include <tuple>

namespace tethering {

namespace {

// Accepts the trimmed value only as a base-10 whole number from low to high inclusive. `standard`
// appears only in the error text. Example: " 3000 " gives 3000, while "3000ms", "3.5" or "-1" for
// a 0..maxInt key throws.
qint64 parseNumber(const QString& key, const QString& value, qint64 low, qint64 high, qint64 standard)
{
    bool ok = false;
    // A value of only spaces reaches here non-empty, trims to nothing and fails the ok check, so
    // it throws instead of keeping the default.
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok || number < low || number > high)
        throw platform::Exception(
            QStringLiteral("Invalid tethering setting: %1=%2 is not a whole number from %3 to %4 (default %5)")
                .arg(key, value)
                .arg(low)
                .arg(high)
                .arg(standard));
    return number;
}

// An absent or empty key leaves `target` untouched. The value `target` holds before parsing is
// reported as the default, so it must still hold the struct's default when this is called. The
// cast to T is kept in range by the bounds each call passes, for example 1..65535 for quint16
// ports and at most maxInt for int fields.
template <typename T>
void readNumber(
    const platform::IniFile& ini, const QString& section, const char* key, T& target, qint64 low, qint64 high)
{
    const QString name = QString::fromLatin1(key);
    const QString value = ini.value(section, name);
    if (!value.isEmpty())
        target = T(parseNumber(name, value, low, high, qint64(target)));
}

} // namespace

TetheringSettings TetheringSettings::load(const platform::IniFile& ini, const QString& section)
{
    TetheringSettings s;
    // Upper bound for int fields and for some qint64 byte limits, so that no accepted value is
    // narrowed by the cast in readNumber.
    constexpr qint64 maxInt = std::numeric_limits<int>::max();
    // Port bounds are checked one key at a time here; whether first <= last is checked only once
    // every key has been read.
    readNumber(ini, section, "managerPortFirst", s.managerPortFirst, 1, 65535);
    readNumber(ini, section, "managerPortLast", s.managerPortLast, 1, 65535);
    readNumber(ini, section, "profilePortFirst", s.profilePortFirst, 1, 65535);
    readNumber(ini, section, "profilePortLast", s.profilePortLast, 1, 65535);
    // The three text keys are copied without validation. An empty value keeps the default, so a
    // file cannot clear discoveryTargets or listenAddress.
    for (auto [key, target] :
        {std::pair{"listenAddress", &s.listenAddress}, std::pair{"discoveryTargets", &s.discoveryTargets},
            std::pair{"advertisedAddress", &s.advertisedAddress}}) {
        const QString value = ini.value(section, QString::fromLatin1(key));
        if (!value.isEmpty())
            *target = value;
    }
    // Windows, delays and grace periods may be 0, whereas connect, greeting, response and
    // pairing-answer timeouts and idleGapMs must be at least 1.
    readNumber(ini, section, "discoveryTimeoutMs", s.discoveryTimeoutMs, 0, maxInt);
    readNumber(ini, section, "profileDiscoveryTimeoutMs", s.profileDiscoveryTimeoutMs, 0, maxInt);
    readNumber(ini, section, "connectTimeoutMs", s.connectTimeoutMs, 1, maxInt);
    readNumber(ini, section, "greetingStepTimeoutMs", s.greetingStepTimeoutMs, 1, maxInt);
    readNumber(ini, section, "responseTimeoutMs", s.responseTimeoutMs, 1, maxInt);
    readNumber(ini, section, "pairingAnswerTimeoutMs", s.pairingAnswerTimeoutMs, 1, maxInt);
    readNumber(ini, section, "pairingRetries", s.pairingRetries, 0, 100);
    readNumber(ini, section, "connectRetries", s.connectRetries, 0, 100);
    readNumber(ini, section, "connectRetryDelayMs", s.connectRetryDelayMs, 0, maxInt);
    readNumber(ini, section, "reverseConnectionWaitMs", s.reverseConnectionWaitMs, 0, maxInt);
    readNumber(ini, section, "quietAfterUnansweredMs", s.quietAfterUnansweredMs, 0, maxInt);
    readNumber(ini, section, "idleGapMs", s.idleGapMs, 1, maxInt);
    readNumber(ini, section, "streamRequestSettleMs", s.streamRequestSettleMs, 0, maxInt);
    readNumber(ini, section, "streamStallTimeoutMs", s.streamStallTimeoutMs, 1, maxInt);
    readNumber(ini, section, "managerLinkIdleMs", s.managerLinkIdleMs, 1, maxInt);
    readNumber(ini, section, "peerDisconnectGraceMs", s.peerDisconnectGraceMs, 0, maxInt);
    // Size limits start at 64 bytes, and maxDatagramBytes also stops at 65535.
    readNumber(ini, section, "maxManagerCommandBytes", s.maxManagerCommandBytes, 64, maxInt);
    readNumber(ini, section, "maxProfileMessageBytes", s.maxProfileMessageBytes, 64, maxInt);
    readNumber(ini, section, "maxDatagramBytes", s.maxDatagramBytes, 64, 65535);
    readNumber(ini, section, "maxStreamBytes", s.maxStreamBytes, 0, maxInt);
    readNumber(ini, section, "maxSendStringBytes", s.maxSendStringBytes, 1, maxInt);
    readNumber(ini, section, "maxIncomingLinksPerAddress", s.maxIncomingLinksPerAddress, 1, 100000);
    readNumber(ini, section, "maxKnownManagers", s.maxKnownManagers, 1, 100000);
    readNumber(ini, section, "maxManagersPerSender", s.maxManagersPerSender, 1, 100000);
    readNumber(ini, section, "unpairedManagerExpiryMs", s.unpairedManagerExpiryMs, 1, maxInt);
    readNumber(ini, section, "pairingIdleExpiryMs", s.pairingIdleExpiryMs, 1, maxInt);
    readNumber(ini, section, "pairingWaitExpiryMs", s.pairingWaitExpiryMs, 1, maxInt);
    readNumber(ini, section, "maxOutgoingLinks", s.maxOutgoingLinks, 1, 100000);
    readNumber(ini, section, "maxOutgoingLinksPerAddress", s.maxOutgoingLinksPerAddress, 1, 100000);
    readNumber(ini, section, "unprovenLinkIdleMs", s.unprovenLinkIdleMs, 1, maxInt);
    // Unlike the other link limits, 0 is allowed here; the header gives it a meaning of its own.
    readNumber(ini, section, "maxIncomingLinks", s.maxIncomingLinks, 0, 100000);
    readNumber(ini, section, "maxWrongPassPhrasesPerSecond", s.maxWrongPassPhrasesPerSecond, 1, 100000);
    readNumber(ini, section, "maxPairingRequestsPerSecond", s.maxPairingRequestsPerSecond, 1, 100000);
    readNumber(ini, section, "failedPairingDelayMs", s.failedPairingDelayMs, 0, maxInt);
    readNumber(ini, section, "maxFailedPairingDelayMs", s.maxFailedPairingDelayMs, 0, maxInt);
    // Byte budgets held as qint64 may use the whole qint64 range, except
    // maxUnauthenticatedQueuedBytes and the per-link read limits, which stop at maxInt.
    readNumber(
        ini, section, "maxBufferedBytesPerPeer", s.maxBufferedBytesPerPeer, 64, std::numeric_limits<qint64>::max());
    readNumber(ini, section, "maxBufferedBytesTotal", s.maxBufferedBytesTotal, 64, std::numeric_limits<qint64>::max());
    readNumber(ini, section, "reservedBufferBytes", s.reservedBufferBytes, 0, std::numeric_limits<qint64>::max());
    readNumber(ini, section, "maxUnauthenticatedBytesPerPeer", s.maxUnauthenticatedBytesPerPeer, 64,
        std::numeric_limits<qint64>::max());
    readNumber(ini, section, "maxUnauthenticatedBytesTotal", s.maxUnauthenticatedBytesTotal, 64,
        std::numeric_limits<qint64>::max());
    readNumber(ini, section, "commandCompletionMs", s.commandCompletionMs, 1, maxInt);
    readNumber(ini, section, "maxUnauthenticatedCommandsPerSecond", s.maxUnauthenticatedCommandsPerSecond, 1, 1000000);
    readNumber(ini, section, "maxUnauthenticatedCommandsPerTurn", s.maxUnauthenticatedCommandsPerTurn, 1, 1000000);
    readNumber(ini, section, "maxUnauthenticatedQueuedBytes", s.maxUnauthenticatedQueuedBytes, 64, maxInt);
    readNumber(ini, section, "maxCommandsPerTurn", s.maxCommandsPerTurn, 1, 100000);
    readNumber(ini, section, "maxReadBytesPerTurn", s.maxReadBytesPerTurn, 64, maxInt);
    readNumber(
        ini, section, "maxReadBytesPerTurnTotal", s.maxReadBytesPerTurnTotal, 64, std::numeric_limits<qint64>::max());
    readNumber(ini, section, "maxUnconnectedProfileBytes", s.maxUnconnectedProfileBytes, 64, maxInt);
    readNumber(ini, section, "droppedLogIntervalMs", s.droppedLogIntervalMs, 0, maxInt);
    readNumber(ini, section, "droppedLogLinesPerInterval", s.droppedLogLinesPerInterval, 1, 100000);
    readNumber(ini, section, "shutdownConfirmMs", s.shutdownConfirmMs, 0, maxInt);
    // A default-constructed instance supplies the defaults quoted in the message. Example:
    // managerPortFirst=2030 with managerPortLast=2025 throws "(default 2020 to 2039)", while equal
    // values give a one-port range.
    const TetheringSettings standard;
    for (auto [kind, first, last, standardFirst, standardLast] :
        {std::tuple{
             "manager", s.managerPortFirst, s.managerPortLast, standard.managerPortFirst, standard.managerPortLast},
            std::tuple{"profile", s.profilePortFirst, s.profilePortLast, standard.profilePortFirst,
                standard.profilePortLast}}) {
        // Only the order of the bounds is tested; overlap between the manager and profile ranges
        // is not refused.
        if (last < first)
            throw platform::Exception(QStringLiteral("Invalid tethering setting: %1PortFirst=%2 and %1PortLast=%3 "
                                                     "give an empty port range (default %4 to %5)")
                                          .arg(QString::fromLatin1(kind))
                                          .arg(first)
                                          .arg(last)
                                          .arg(standardFirst)
                                          .arg(standardLast));
    }
    return s;
}

// Copies every other setting and sets the four bounds unchecked: unlike load, a reversed range
// passes through here.
TetheringSettings TetheringSettings::withPorts(
    quint16 managerFirst, quint16 managerLast, quint16 profileFirst, quint16 profileLast) const
{
    TetheringSettings s = *this;
    s.managerPortFirst = managerFirst;
    s.managerPortLast = managerLast;
    s.profilePortFirst = profileFirst;
    s.profilePortLast = profileLast;
    return s;
}

} // namespace tethering
