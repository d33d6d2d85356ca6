#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {
class IniFile;
}

namespace tethering {

// Ports, discovery targets, timeouts and limits of the tethering layer. The
// defaults are those of protocol version 1 as its peers expect them; tests
// move the port ranges apart so that they can run side by side.
struct TetheringSettings {
    // Manager port: UDP and TCP, same number, first pair free in the range.
    quint16 managerPortFirst = 2020;
    quint16 managerPortLast = 2039;
    // Profile port: TCP, first free in the range.
    quint16 profilePortFirst = 2040;
    quint16 profilePortLast = 2110;
    // Address the listeners bind to; "0.0.0.0" is every interface.
    QString listenAddress = QStringLiteral("0.0.0.0");
    // Where discovery requests and announcements go: entries separated by
    // ";": a dotted IPv4 address (one ending in ".0" means its /24 hosts .1 to
    // .254), a host name, or "broadcast" for each interface's directed
    // broadcast address. Nothing leaves the machine unless this names a network.
    QString discoveryTargets = QStringLiteral("127.0.0.1");
    // The IPv4 address we advertise in the connection-string field; empty
    // means the local address of the route to each peer.
    QString advertisedAddress;

    int discoveryTimeoutMs = 3000;        // manager discovery window
    int profileDiscoveryTimeoutMs = 5000; // profile discovery window
    int connectTimeoutMs = 5000;          // TCP connect
    int greetingStepTimeoutMs = 5000;     // each step of the profile greeting
    int responseTimeoutMs = 10000;        // awaited profile response
    int pairingAnswerTimeoutMs = 5000;    // awaited pairing answer
    int pairingRetries = 2;               // pairing requests repeated after a timeout
    int connectRetries = 2;               // CON_PROFIL repeated after RES_ERCON
    int connectRetryDelayMs = 1000;
    int reverseConnectionWaitMs = 5000; // wait for the peer's connection back
    int quietAfterUnansweredMs = 250;   // gap after a message without response
    int idleGapMs = 50;                 // a profile message ends after this silence
    // A stream request that came whole in one small piece, with nothing
    // after it, ends after this much silence instead: its sender writes
    // nothing more until our answer, and a piece that small is one write.
    int streamRequestSettleMs = 2;
    int streamStallTimeoutMs = 60000; // stream body without progress
    int managerLinkIdleMs = 600000;   // incoming manager link without traffic
    // A connection the peer ended (or lost) is reported this much later, so
    // that an unpairing or shutdown announcement that caused it, travelling on
    // another link, is reported first.
    int peerDisconnectGraceMs = 250;

    qint64 maxManagerCommandBytes = 64 * 1024;
    // A datagram larger than this is dropped unread: the protocol's
    // datagrams (announcements, discovery requests) are far smaller.
    qint64 maxDatagramBytes = 8 * 1024;
    qint64 maxProfileMessageBytes = 16 * 1024 * 1024;
    qint64 maxStreamBytes = 256 * 1024 * 1024;
    qint64 maxSendStringBytes = 8 * 1024; // larger texts must go as streams
    int maxIncomingLinksPerAddress = 16;  // simultaneous, per port kind

    // What input from the network may make us keep: no sender without a
    // pairing can lock a genuine peer out.
    int maxKnownManagers = 256;           // the table of known managers
    int maxManagersPerSender = 16;        // managers one address makes known
    int unpairedManagerExpiryMs = 600000; // an unpaired manager not heard from
    // A manager that paired with us and has had no profile link for this
    // long is unpaired (a crashed client frees its place).
    int pairingIdleExpiryMs = 300000;
    // A pairing a peer asked for that waits for its pass phrase (or token)
    // is given up after this long; such pairings are also the first to give
    // way when a newcomer finds no room.
    int pairingWaitExpiryMs = 30000;
    int maxOutgoingLinks = 256; // our links to managers' ports
    int maxOutgoingLinksPerAddress = 4;
    // Our link to a manager not paired with us closes after this long unused
    // (links to paired managers stay open while paired).
    int unprovenLinkIdleMs = 10000;
    // Incoming links no peer has authenticated yet, manager and profile
    // ports together; 0: half the process's open-file limit.
    int maxIncomingLinks = 0;
    int failedPairingDelayMs = 500; // after a wrong pass phrase; doubles with each one
    int maxFailedPairingDelayMs = 30000;
    // Wrong pass phrases judged per second from all senders together; beyond
    // it, answers from senders with failures wait (senders without failures
    // are always judged).
    int maxWrongPassPhrasesPerSecond = 10;
    // Pairing requests taken from one sender address in a second (a client
    // asks once, and again after a few seconds without an answer); beyond
    // it they are dropped unanswered.
    int maxPairingRequestsPerSecond = 4;
    // Bytes that incoming profile links may hold at once, per peer address
    // and for the whole manager.
    qint64 maxBufferedBytesPerPeer = 512LL * 1024 * 1024;
    qint64 maxBufferedBytesTotal = 1024LL * 1024 * 1024;
    // Of the total, what peers holding little (two turns' reads) may always
    // use; the rest is shared, a peer holding at most half of what the
    // others leave of it. Beyond its share a link is closed.
    qint64 reservedBufferBytes = 64LL * 1024 * 1024;
    // Bytes of commands begun and not yet ended that links to the manager
    // port no peer has authenticated may hold at once, per sender address and
    // in all. At the total, the link holding the most gives way.
    qint64 maxUnauthenticatedBytesPerPeer = 1024 * 1024;
    qint64 maxUnauthenticatedBytesTotal = 8 * 1024 * 1024;
    // Such a link that has begun a command and not ended it within this time
    // is closed, however it trickles.
    int commandCompletionMs = 10000;
    // Commands such a link may bring in a second (a peer sends a few before
    // its pairing); beyond it the link is closed with all it holds, so that
    // a flood leaves nothing queued behind it.
    int maxUnauthenticatedCommandsPerSecond = 32;
    // Commands that all such links together hand on per event-loop turn,
    // each link in turn: a flood from thousands of them waits in their
    // sockets instead of making every turn long.
    int maxUnauthenticatedCommandsPerTurn = 1024;
    // Bytes that may wait to be written to one peer nobody has authenticated
    // (our replies on a link to a manager not paired with us, the greeting
    // and refusals on a profile link not yet connected). A peer that does not
    // read them has its link closed and what waits for it dropped.
    qint64 maxUnauthenticatedQueuedBytes = 16 * 1024;
    int maxCommandsPerTurn = 64; // input handled per event-loop turn and link
    // Bytes an incoming profile link reads per event-loop turn, and all of
    // a manager's incoming profile links together, and all links to its
    // manager port together: a fast sender or a flood waits in its socket
    // instead of holding the loop.
    qint64 maxReadBytesPerTurn = 1024 * 1024;
    qint64 maxReadBytesPerTurnTotal = 4 * 1024 * 1024;
    // What a profile link may send before its connection is accepted (a
    // greeting and a few connection requests take a few hundred bytes).
    qint64 maxUnconnectedProfileBytes = 64 * 1024;
    int droppedLogIntervalMs = 1000;     // dropped input: one line per sender and reason
    int droppedLogLinesPerInterval = 20; // and no more than this many in all
    // A shutdown announcement from a manager whose profiles are connected
    // counts only when those links close within this time.
    int shutdownConfirmMs = 5000;

    // Settings with these defaults, overridden by the keys present in the
    // INI file's section (key names as the member names above). A value that
    // does not parse, or an empty port range, is refused with an exception
    // naming the keys, their values and their defaults.
    static TetheringSettings load(const platform::IniFile& ini, const QString& section = QStringLiteral("Tethering"));

    // The same settings with other port ranges (a convenience for tests and
    // for command lines: "first-last").
    TetheringSettings withPorts(
        quint16 managerFirst, quint16 managerLast, quint16 profileFirst, quint16 profileLast) const;
};

} // namespace tethering
