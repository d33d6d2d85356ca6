/*
 * Plays the far side of the tethering protocol by hand. The constructor takes one port number for
 * both UDP and the TCP manager listener, plus a separate profile listener, and every byte that
 * arrives is buffered for the test to inspect. ByteReader wraps one profile socket, and its expect
 * and take calls consume bytes from the front of its buffer. pairWith must run before
 * greetedProfile, because the greeting uses the pairedWith and token values that pairing stores.
 * Every wait spins the event loop through waitFor, so the buffers keep filling while a method
 * waits.
 */
#include "RawPeer.h"

#include "SessionFixture.h"
#include "tethering/ConnectionString.h"
#include "tethering/PairingCrypto.h"

#include <QNetworkDatagram>
#include <gtest/gtest.h>

namespace tethering_test {

QByteArray profileRequest(const QString& verb, const QString& manager, const QString& profile)
{
    // QString::arg with three strings fills %1, %2 and %3. For example, verb "CON_PROFIL", manager
    // "M" and profile "P" give "CON_PROFIL$1$M#P".
    return QStringLiteral("%1$1$%2#%3").arg(verb, manager, profile).toUtf8();
}

ByteReader::ByteReader(QTcpSocket* s, QObject* parent)
    : QObject(parent)
    , socket(s)
{
    // The reader owns the socket from here on, so deleting the reader also deletes the socket.
    // connectProfile relies on this because it creates its sockets without a parent.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this] { bytes += socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
    // Bytes already buffered before the readyRead connection existed would otherwise sit unread
    // until more data arrived.
    bytes += socket->readAll();
}

void ByteReader::write(const QByteArray& data)
{
    socket->write(data);
    socket->flush();
}

bool ByteReader::expect(const QByteArray& expected, int timeoutMs)
{
    // The wait ends once enough bytes have arrived or the peer has closed. On timeout the check
    // still runs against whatever is in the buffer, so a short buffer fails here.
    waitFor([&] { return bytes.size() >= expected.size() || closed; }, timeoutMs);
    if (!bytes.startsWith(expected)) {
        ADD_FAILURE() << "expected " << expected.toStdString() << " got " << bytes.left(200).toStdString();
        return false;
    }
    // The expected prefix is removed only on a match. On a mismatch the buffer is left untouched
    // and its first 200 bytes go into the recorded failure.
    bytes.remove(0, expected.size());
    return true;
}

QByteArray ByteReader::take(int count, int timeoutMs)
{
    // This can return fewer than `count` bytes after a timeout or a close, so callers must check
    // the size.
    waitFor([&] { return bytes.size() >= count || closed; }, timeoutMs);
    const QByteArray taken = bytes.left(count);
    bytes.remove(0, taken.size());
    return taken;
}

bool ByteReader::waitClosed(int timeoutMs)
{
    // Either the disconnected flag or the socket's unconnected state counts as closed.
    return waitFor([&] { return closed || socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

RawPeer::RawPeer(quint16 managerPort, quint16 profilePortNumber, const QHostAddress& addr)
    : id(tethering::newGuid())
    , profileId(tethering::newGuid())
    , port(managerPort)
    , profilePort(profilePortNumber)
    , address(addr)
{
    // UDP and TCP have separate port spaces, so both can use `port`. The && short-circuits: if an
    // earlier bind fails, the later listeners are never tried.
    bound = udp.bind(address, port) && managerListener.listen(address, port)
        && profileListener.listen(address, profilePort);
    if (!bound)
        ADD_FAILURE() << "raw peer cannot take ports " << port << " and " << profilePort;
    // Drains every pending datagram on each signal and keeps them in arrival order.
    connect(&udp, &QUdpSocket::readyRead, this, [this] {
        while (udp.hasPendingDatagrams())
            datagrams << udp.receiveDatagram().data();
    });
    connect(&managerListener, &QTcpServer::newConnection, this, [this] {
        // Every accepted manager link appends to the one shared inbox, so commands from several
        // links are interleaved in arrival order.
        while (QTcpSocket* s = managerListener.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { inbox += s->readAll(); });
            connect(s, &QTcpSocket::disconnected, this, [this] { ++managerLinksClosed; });
        }
    });
    connect(&profileListener, &QTcpServer::newConnection, this, [this] {
        // Each profile connection is wrapped in a reader and appended in order. incomingProfile
        // waits for this list to grow.
        while (QTcpSocket* s = profileListener.nextPendingConnection())
            incomingProfiles << new ByteReader(s, this);
    });
}

QString RawPeer::field() const { return address.toString() + QLatin1Char('$') + QString::number(port); }

void RawPeer::datagram(const QString& text, quint16 toPort)
{
    // Datagrams always go to loopback, whatever address the peer itself listens on.
    udp.writeDatagram(text.toUtf8(), QHostAddress::LocalHost, toPort);
}

void RawPeer::sendManager(const QByteArray& bytes, quint16 toPort)
{
    // A new link is opened only when there is none, when the target port changed, or when the old
    // link is no longer connected. Deleting a null pointer does nothing.
    if (!managerLink_ || managerLinkPort_ != toPort || managerLink_->state() != QAbstractSocket::ConnectedState) {
        delete managerLink_;
        managerLink_ = new QTcpSocket(this);
        // Binding before connecting gives the link the peer's own address as its local end.
        managerLink_->bind(address);
        managerLink_->connectToHost(QHostAddress::LocalHost, toPort);
        managerLinkPort_ = toPort;
        // A failed connect is recorded as a test failure, but the write below still goes ahead.
        EXPECT_TRUE(managerLink_->waitForConnected(kEventWaitCeilingMs));
    }
    managerLink_->write(bytes);
    managerLink_->flush();
}

QString RawPeer::command(const QString& prefix, int timeoutMs)
{
    QString found;
    waitFor(
        [&] {
            // A command runs from `prefix` to the first '~' that is not preceded by a backslash.
            // For the text "A|x\~y~" with prefix "A|", the '~' at index 4 is skipped and the one
            // at 6 ends it, so the whole text is found.
            const QString text = QString::fromUtf8(inbox);
            const qsizetype start = text.indexOf(prefix);
            if (start < 0)
                return false;
            qsizetype end = start;
            do {
                end = text.indexOf(QLatin1Char('~'), end + 1);
            } while (end > 0 && text.at(end - 1) == QLatin1Char('\\'));
            // A command with no terminator yet is only partly received, so the wait continues.
            if (end < 0)
                return false;
            found = text.mid(start, end - start + 1);
            // Only the matched command is cut out. The bytes before and after it stay in the inbox
            // for later calls.
            inbox = (text.left(start) + text.mid(end + 1)).toUtf8();
            return true;
        },
        timeoutMs);
    if (found.isEmpty())
        ADD_FAILURE() << "no command " << prefix.toStdString() << " in " << inbox.left(300).toStdString();
    return found;
}

QString RawPeer::datagramStarting(const QString& prefix, int timeoutMs)
{
    QString found;
    waitFor(
        [&] {
            // The first matching datagram in arrival order is taken, and the others stay in the
            // list.
            for (qsizetype i = 0; i < datagrams.size(); ++i) {
                if (datagrams.at(i).startsWith(prefix.toUtf8())) {
                    found = QString::fromUtf8(datagrams.takeAt(i));
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (found.isEmpty())
        ADD_FAILURE() << "no datagram " << prefix.toStdString();
    return found;
}

ByteReader* RawPeer::connectProfile(quint16 toPort)
{
    auto* socket = new QTcpSocket;
    socket->bind(address);
    socket->connectToHost(QHostAddress::LocalHost, toPort);
    EXPECT_TRUE(socket->waitForConnected(kEventWaitCeilingMs));
    return new ByteReader(socket, this);
}

ByteReader* RawPeer::greetedProfile(quint16 toPort)
{
    ByteReader* link = connectProfile(toPort);
    if (!token.isEmpty()) {
        // With a token, the server greets with a 10-byte nonce. The peer answers with its own id,
        // expects the paired manager's id back, then proves the token by hashing it with the
        // nonce. The id is written before the nonce's length is checked.
        const QByteArray nonce = link->take(10);
        link->write(id.toLatin1());
        if (nonce.size() != 10 || !link->expect(pairedWith.toLatin1()))
            return nullptr;
        link->write(tethering::sha1Hex(token, QString::fromLatin1(nonce)).toLatin1());
    }
    // A reader that fails the greeting is not deleted; it stays a child of the peer.
    return link->expect("Ok") ? link : nullptr;
}

ByteReader* RawPeer::incomingProfile(int timeoutMs)
{
    // Only links that arrive after this call count. When several arrive during the wait, the last
    // one is returned.
    const qsizetype before = incomingProfiles.size();
    waitFor([&] { return incomingProfiles.size() > before; }, timeoutMs);
    return incomingProfiles.size() > before ? incomingProfiles.last() : nullptr;
}

bool RawPeer::pairWith(quint16 serverPort, const QString& group, const QString& password)
{
    // The pairing request carries the peer's field and id, with the server's loopback address and
    // port as the target.
    sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|ClientManager|Client|127.0.0.1$%3|Network~")
                    .arg(field(), id)
                    .arg(serverPort)
                    .toUtf8(),
        serverPort);
    if (!password.isEmpty()) {
        const QString challenge = command("TetheringRequestPassword|");
        if (challenge.isEmpty())
            return false;
        // The nonce is the fifth '|' field of the challenge with its last character chopped off.
        const QString nonce = challenge.section(QLatin1Char('|'), 4, 4).chopped(1);
        sendManager(QStringLiteral("TetheringPassword|%1|1|%2|%3|ClientManager|Client~")
                        .arg(field(), tethering::sha1Hex(password, nonce), id)
                        .toUtf8(),
            serverPort);
    }
    const QString accepted = command("TetheringPairAccepted|");
    if (accepted.isEmpty())
        return false;
    // pairedWith is the fourth field of the acceptance. The token is the password hashed with the
    // seventh field, minus its last character. Without a password the token stays empty, which
    // makes greetedProfile expect "Ok" straight away.
    pairedWith = accepted.section(QLatin1Char('|'), 3, 3);
    token = password.isEmpty() ? QString()
                               : tethering::sha1Hex(password, accepted.section(QLatin1Char('|'), 6, 6).chopped(1));
    sendProfiles(serverPort, group);
    // Pairing counts as done only when the server follows the profile list with its own profile
    // discovery command.
    return !command("TetheringDiscoverProfiles|").isEmpty();
}

void RawPeer::sendProfiles(quint16 serverPort, const QString& group)
{
    // Backslash-escaped '|' keeps the whole description in one field of the command. The list
    // closes with ";\n", the end command and '~'.
    sendManager(
        QStringLiteral("TetheringBeginProfiles|%1|1|%2\\|%3\\|Client\\|%4\\|APPLICATION\\|1\\|TCP,Network,%5$%6;\n"
                       "TetheringEndProfiles~")
            .arg(field(), id, profileId, group, address.toString())
            .arg(profilePort)
            .toUtf8(),
        serverPort);
}

bool RawPeer::linkProfileWith(const TestSide& server, ByteReader*& link, ByteReader*& back)
{
    // Expects the greeting with no token challenge, so this suits a pairing made without a
    // password.
    link = connectProfile(server.profile->ProfilePort());
    if (!link->expect("Ok"))
        return false;
    link->write(profileRequest(QStringLiteral("CON_PROFIL"), id, profileId));
    if (!link->expect("RES_OKCON$1$"))
        return false;
    link->write(profileRequest(QStringLiteral("REV_PROFIL"), id, profileId));
    return acceptLinkBack(server, back);
}

bool RawPeer::acceptLinkBack(const TestSide& server, ByteReader*& back, ByteReader* arrived)
{
    // `arrived` lets a caller pass in a link it has already taken from incomingProfiles.
    back = arrived ? arrived : incomingProfile();
    if (!back)
        return false;
    const QString serverId = server.manager->Identifier();
    const QString serverProfileId = server.profile->Identifier();
    // The peer now answers the server's reverse link step by step, in fixed order. The first
    // mismatch returns false and leaves `back` set.
    back->write("Ok");
    if (!back->expect(profileRequest(QStringLiteral("CON_PROFIL"), serverId, serverProfileId)))
        return false;
    back->write("RES_OKCON$1$");
    if (!back->expect("GET_ACTION$1$"))
        return false;
    back->write("RES_GETACT$1$");
    if (!back->expect("GET_RESRCS$1$"))
        return false;
    back->write("RES_GETRES$1$");
    return back->expect(profileRequest(QStringLiteral("REV_PROFIL"), serverId, serverProfileId));
}

tethering::TTetheringManagerInfo RawPeer::asManager(const QString& text) const
{
    tethering::TTetheringManagerInfo info;
    info.ManagerIdentifier = id;
    info.ManagerText = text;
    // Our side reaches the peer through this connection string.
    info.ConnectionString = field();
    return info;
}

} // namespace tethering_test
