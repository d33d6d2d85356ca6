/*
 * Holds the manager command names as shared string constants. ManagerCore::handleCommand compares
 * a decoded command's name against them, and they are passed as the name when sending. kOwnVersion
 * is the protocol version this side uses when writing and the cap applied to versions that peers
 * announce.
 */
#pragma once

#include <QString>

namespace tethering {

// Incoming versions are lowered to this with qMin before they are stored or used for a reply.
inline constexpr int kOwnVersion = 1;

// The manager commands' names, and the one adapter we speak.
namespace cmd {
// NewManager, Shutdown and DiscoverManagers are accepted only as datagrams; every other command is
// accepted only over TCP.
inline const QString NewManager = QStringLiteral("TetheringNewManager");
inline const QString Shutdown = QStringLiteral("TetheringShutdown");
inline const QString DiscoverManagers = QStringLiteral("TetheringDiscoverManagers");
inline const QString ServerDiscovered = QStringLiteral("TetheringServerDiscovered");
inline const QString RequestPair = QStringLiteral("TetheringRequestPair");
inline const QString RequestPassword = QStringLiteral("TetheringRequestPassword");
inline const QString PairingToken = QStringLiteral("TetheringPairingToken");
inline const QString Password = QStringLiteral("TetheringPassword");
inline const QString GeneratedToken = QStringLiteral("TetheringGeneratedToken");
inline const QString PairAccepted = QStringLiteral("TetheringPairAccepted");
inline const QString PairDenied = QStringLiteral("TetheringPairDenied");
inline const QString DiscoverProfiles = QStringLiteral("TetheringDiscoverProfiles");
inline const QString BeginProfiles = QStringLiteral("TetheringBeginProfiles");
inline const QString Notification = QStringLiteral("TetheringNotification");
inline const QString RequestUnPair = QStringLiteral("TetheringRequestUnPair");
// Sent as the fourth parameter of a ServerDiscovered reply when the reply's version is above 0.
inline const QString Network = QStringLiteral("Network");
} // namespace cmd

} // namespace tethering
