#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tethering {

// One manager command: "<Name>|<SenderConnectionString>|<Version>|<P1>|...~".
struct ManagerCommand {
    QString name;
    QString field; // the sender's own connection string
    int version = 1;
    QStringList params;

    friend bool operator==(const ManagerCommand&, const ManagerCommand&) = default;
};

// Where a command came from: the sender's address and, for a datagram, its
// port; for a TCP command the link it came on (a number that no other link
// of this manager has had).
struct CommandOrigin {
    QHostAddress address;
    quint16 port = 0; // datagrams only: the sender's UDP port
    quint64 link = 0; // TCP only
    bool viaUdp() const { return link == 0; }
};

// Encodes one command: "|" in every field becomes "\|", the fields are joined
// by "|", every "~" of the result becomes "\~", and "~" ends it (UTF-8). A
// backslash stays as it is, as peers write it, except where it would escape
// what follows: backslashes right before a "|" of a field or at a field's
// end are doubled, and a last field that ends in one is followed by an empty
// field (lost on reading), so that no backslash comes right before the final
// "~". Every field thus reads back as it was (a folder "C:\Data\" too), and
// a command without such backslashes travels exactly as peers write it.
QByteArray encodeManagerCommand(const ManagerCommand& command);

// Splits text into its command pieces at each "~" not preceded by "\", and
// unescapes "\~"; empty pieces are skipped.
QStringList splitManagerCommands(const QString& text);

// Decodes one piece (without its "~"): a "|" after an even number of
// backslashes (none, as peers mostly write it) separates two fields, after an
// odd number it is part of the field; the backslashes before it are halved.
// Nothing when it has fewer than three fields or the version is not an
// integer.
std::optional<ManagerCommand> decodeManagerCommand(const QString& piece);

// Collects a byte stream (a TCP link) into whole commands: a command ends at
// a "~" not preceded by "\". Refuses a command longer than the limit and text
// that is not UTF-8.
class ManagerCommandBuffer {
public:
    explicit ManagerCommandBuffer(qint64 maxCommandBytes)
        : max_(maxCommandBytes)
    {
    }

    enum class Status { Ok, TooLong };
    // Appends bytes and moves out the complete pieces (raw, still escaped
    // for "|", with "~" unescaped), ready for decodeManagerCommand.
    Status append(const QByteArray& bytes, QStringList& pieces, int& malformed);
    // The bytes of a command begun and not yet ended.
    qint64 pending() const { return buffer_.size(); }
    void clear();

private:
    qint64 max_;
    QByteArray buffer_;
    qsizetype scanned_ = 0; // bytes of buffer_ already looked at
};

// Decodes a whole datagram into its pieces; `malformed` counts pieces that
// are not valid UTF-8 (they are dropped).
QStringList datagramPieces(const QByteArray& datagram, int& malformed);

} // namespace tethering
