#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "tethering/TetheringInfo.h"
#include "testing/TestWaits.h"

namespace tethering_test {

class TestSide;

// A profile link's request naming a profile: "VERB$1$manager#profile".
QByteArray profileRequest(const QString& verb, const QString& manager, const QString& profile);

// The bytes a socket delivers, collected for a test to read in order.
class ByteReader : public QObject {
    Q_OBJECT
public:
    explicit ByteReader(QTcpSocket* socket, QObject* parent = nullptr);
    QTcpSocket* socket;
    QByteArray bytes;
    bool closed = false;

    void write(const QByteArray& data);
    // Waits until the bytes start with `expected`, then takes them.
    bool expect(const QByteArray& expected, int timeoutMs = testing_support::kEventWaitCeilingMs);
    // Waits for `count` bytes and takes them.
    QByteArray take(int count, int timeoutMs = testing_support::kEventWaitCeilingMs);
    bool waitClosed(int timeoutMs = testing_support::kEventWaitCeilingMs);
};

// A peer written from the protocol page alone, byte for byte: it plays the
// other side against our layer.
class RawPeer : public QObject {
    Q_OBJECT
public:
    RawPeer(quint16 managerPort, quint16 profilePort, const QHostAddress& address = QHostAddress::LocalHost);

    QString id;
    QString profileId;
    quint16 port;
    quint16 profilePort;
    QHostAddress address;
    QUdpSocket udp;
    QTcpServer managerListener;
    QTcpServer profileListener;
    QByteArray inbox;            // every byte that reached our manager port over TCP
    int managerLinksClosed = 0;  // links to our manager port that their opener closed
    QList<QByteArray> datagrams; // every datagram that reached our manager port
    QList<ByteReader*> incomingProfiles;
    bool bound = false; // all three ports taken (a test stops at once otherwise)
    QString pairedWith; // the manager this peer paired with last
    QString token;      // the pairing token, when that pairing asked the password

    QString field() const;
    void datagram(const QString& text, quint16 toPort);
    // Over one kept link to the target's manager port.
    void sendManager(const QByteArray& bytes, quint16 toPort);
    // Waits for a whole command starting with `prefix`, takes and returns it ("" on timeout).
    QString command(const QString& prefix, int timeoutMs = testing_support::kEventWaitCeilingMs);
    // Waits for a datagram starting with `prefix`, takes and returns it ("" on timeout).
    QString datagramStarting(const QString& prefix, int timeoutMs = testing_support::kEventWaitCeilingMs);
    ByteReader* connectProfile(quint16 toPort);
    // A profile link whose greeting is answered: "Ok" from a server paired
    // without a password, else its challenge with the pairing token; null
    // when the server does not greet so.
    ByteReader* greetedProfile(quint16 toPort);
    ByteReader* incomingProfile(int timeoutMs = testing_support::kEventWaitCeilingMs);
    // Pairing and the profile lists with a server; with a password, the
    // server's challenge answered with it.
    bool pairWith(quint16 serverPort, const QString& group, const QString& password = {});
    // Our profile list (one profile in `group`) to the server's manager port.
    void sendProfiles(quint16 serverPort, const QString& group);
    // This peer's profile connected with the server's both ways: its request
    // on `link`, then the server's link back on `back`, up to online.
    bool linkProfileWith(const TestSide& server, ByteReader*& link, ByteReader*& back);
    // The server's link back (the next to arrive, or `arrived`) answered up to online.
    bool acceptLinkBack(const TestSide& server, ByteReader*& back, ByteReader* arrived = nullptr);
    // This peer as a manager our side may pair with.
    tethering::TTetheringManagerInfo asManager(const QString& text) const;

private:
    QTcpSocket* managerLink_ = nullptr;
    quint16 managerLinkPort_ = 0;
};

} // namespace tethering_test
