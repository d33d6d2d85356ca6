#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tethering {

// The text that stands for "host not yet known" in a connection string, and
// for "no seed" in a pairing acceptance.
inline constexpr char kEmptyToken[] = "EMPTYTOKEN";

// A remote manager as discovery, pairing or an announcement made it known.
struct TTetheringManagerInfo {
    QString ManagerIdentifier; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    QString ManagerName;
    QString ManagerText;
    QString ConnectionString; // "host$port": the address we reach it at
    QString ManagerAdapters;  // the adapters it allows, "Network"
    int Version = 1;          // protocol version used towards it

    bool isValid() const { return !ManagerIdentifier.isEmpty(); }
    friend bool operator==(const TTetheringManagerInfo&, const TTetheringManagerInfo&) = default;
};

// One entry of a profile's connections: protocol, adapter, "host$port".
struct TTetheringConnection {
    QString ProtocolType; // "TCP"
    QString AdapterType;  // "Network"
    QString Connection;   // "host$port"

    friend bool operator==(const TTetheringConnection&, const TTetheringConnection&) = default;
};

// A remote (or our own) app profile as the profile list describes it.
struct TTetheringProfileInfo {
    QString ManagerIdentifier;
    QString ProfileIdentifier;
    QString ProfileText;
    QString ProfileGroup;
    QString ProfileType = QStringLiteral("APPLICATION");
    int ProfileVersion = 1;
    QList<TTetheringConnection> AllowedConnections;

    bool isValid() const { return !ProfileIdentifier.isEmpty(); }
    friend bool operator==(const TTetheringProfileInfo&, const TTetheringProfileInfo&) = default;
};

// The description of a profile as log lines show it: the seven fields joined
// by "|", a "|" inside a field preceded by "\"; the connections run together
// as "protocol,adapter,connection;" each.
QString profileDescription(const TTetheringProfileInfo& profile);

enum class TResourceType { Data = 0, Stream = 1 };

// A resource received from a remote profile. Name and Hint both hold the
// description the sender gave; a string arrives as Data, a stream as Stream.
struct TRemoteResource {
    QString Name;
    QString Hint;
    TResourceType ResType = TResourceType::Data;
    QString StringValue;           // ResType == Data
    QByteArray StreamValue;        // ResType == Stream, whole content
    TTetheringProfileInfo Profile; // the sender

    bool isStream() const { return ResType == TResourceType::Stream; }
};

} // namespace tethering

Q_DECLARE_METATYPE(tethering::TTetheringManagerInfo)
Q_DECLARE_METATYPE(tethering::TTetheringProfileInfo)
Q_DECLARE_METATYPE(tethering::TRemoteResource)
