#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tethering {

// One message of the profile channel: "<COMMAND>$<version>$<p1>#<p2>#...".
// Messages travel as UTF-8 without terminator.
struct ProfileMessage {
    QString name;
    int version = 1;
    QStringList params;

    friend bool operator==(const ProfileMessage&, const ProfileMessage&) = default;
};

// "#" in each parameter becomes "\#", the parameters are joined by "#", "$"
// in the name, the version and that text becomes "\$", and the three are
// joined by "$". Without parameters the message still ends in "$".
QByteArray encodeProfileMessage(const ProfileMessage& message);
QByteArray encodeProfileMessage(const QString& name, const QStringList& params = {});

// Splits at "$" not preceded by "\"; the parameters only when there are
// exactly three parts, split at "#" not preceded by "\". As peers read them,
// an empty last parameter is dropped and an empty first one is lost when more
// follow. Nothing when the text is not UTF-8, has fewer than two parts or the
// version is not an integer.
std::optional<ProfileMessage> decodeProfileMessage(const QByteArray& bytes);

// An empty parameter does not survive the message form, so an empty string
// value travels as this placeholder, as other peers write it. A receiver
// takes a value as it comes: the placeholder reads as itself, since it
// cannot be told from a value that is just that character.
inline const QString kEmptyValuePlaceholder = QStringLiteral("?");
inline QString valueToWire(const QString& value) { return value.isEmpty() ? kEmptyValuePlaceholder : value; }

// The profile channel's command and response names.
namespace msg {
inline constexpr char ConProfil[] = "CON_PROFIL";
inline constexpr char RevProfil[] = "REV_PROFIL";
inline constexpr char DisProfil[] = "DIS_PROFIL";
inline constexpr char SndString[] = "SND_STRING";
inline constexpr char SndStream[] = "SND_STREAM";
inline constexpr char SndStrOk[] = "SND_STROK";
inline constexpr char GetAction[] = "GET_ACTION";
inline constexpr char GetResrcs[] = "GET_RESRCS";
inline constexpr char GetResVal[] = "GET_RESVAL";
inline constexpr char RunAction[] = "RUN_ACTION";
inline constexpr char RunAsnAct[] = "RUN_ASNACT";
inline constexpr char GetActAsy[] = "GET_ACTASY";
inline constexpr char SubResour[] = "SUB_RESOUR";
inline constexpr char UnsResour[] = "UNS_RESOUR";
inline constexpr char ResOkCon[] = "RES_OKCON";
inline constexpr char ResErCon[] = "RES_ERCON";
inline constexpr char ResBadCom[] = "RES_BADCOM";
inline constexpr char ResStrgCnt[] = "RES_STRGCNT";
inline constexpr char ResErrStCn[] = "RES_ERRSTCN";
inline constexpr char ResStrCnt[] = "RES_STRCNT";
inline constexpr char ResErrScn[] = "RES_ERRSCN";
inline constexpr char ResGetAct[] = "RES_GETACT";
inline constexpr char ResGetRes[] = "RES_GETRES";
inline constexpr char ResRunErr[] = "RES_RUNERR";
inline constexpr char ResActAsy[] = "RES_ACTASY";
inline constexpr char ResUnknown[] = "RES_UNKNOWN";
} // namespace msg

} // namespace tethering
