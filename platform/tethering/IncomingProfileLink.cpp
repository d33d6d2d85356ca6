#include "tethering/IncomingProfileLink.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerLinks.h"
#include "tethering/MonotonicClock.h"
#include "tethering/PairingCrypto.h"
#include "tethering/ProfileMessage.h"

#include "tethering/TetheringLog.h"
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace tethering {

namespace {

constexpr qsizetype kIdLength = 38;
constexpr qsizetype kAnswerLength = 40;
// Every TCP path carries a segment of this many bytes, so a write no longer
// than that with nothing queued before it arrives in one piece.
constexpr qsizetype kOneSegmentBytes = 536;

bool startsWithLetter(const QByteArray& bytes)
{
    const char c = bytes.at(0);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The bytes at the start of `bytes` that may continue a request's text
// rather than begin a stream's length: printable ASCII and well-formed
// multi-byte UTF-8, up to a byte no greater than `highest` (the highest
// first byte of a length within the limit: 0x10 for 256 MiB) or the end of
// the bytes. 0 when they begin with anything else (a possible length, a
// control character, a byte that is not UTF-8: a length out of bounds is
// refused as such); -1 when a character at the start is not complete yet.
qsizetype requestRestLength(QByteArrayView bytes, quint8 highest)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = quint8(bytes[i]);
        if (b <= highest)
            return i;
        if (b >= 0x20 && b <= 0x7E) {
            ++i;
            continue;
        }
        const int follow = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        if (follow < 0)
            return 0;
        if (i + follow >= bytes.size())
            return i > 0 ? i : -1;
        for (int k = 1; k <= follow; ++k) {
            if ((quint8(bytes[i + k]) & 0xC0) != 0x80)
                return 0;
        }
        i += 1 + follow;
    }
    return i;
}

bool isName(const QString& name, const char* expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

IncomingProfileLink::IncomingProfileLink(QTcpSocket* socket, Greeting greeting, const TetheringSettings& settings,
    BufferLease lease, std::shared_ptr<ReadPacer> pacer, std::shared_ptr<LinkDeadlines> deadlines, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , peer_(plainAddress(socket->peerAddress()))
    , greeting_(std::move(greeting))
    , settings_(settings)
    , lease_(std::move(lease))
    , pacer_(std::move(pacer))
    , idleGap_(deadlines, [this] { onIdleGap(); })
    , stepDeadline_(deadlines, [this] {
        if (state_ == State::GreetAnswer) {
            // A connector without a token for us sends nothing at this step.
            socket_->write("Error");
            socket_->flush();
            return fail(QStringLiteral("greeting: no token answer"));
        }
        if (state_ == State::StreamLength || state_ == State::StreamBody)
            return fail(QStringLiteral("stream stalled"));
        fail(QStringLiteral("no connection request in time"));
    })
{
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What the socket takes from the system before we read it: no more than
    // a turn's share, and before the connection no more than the link may send.
    socket_->setReadBufferSize(qMin(settings_.maxReadBytesPerTurn, settings_.maxUnconnectedProfileBytes));
    connect(socket_, &QTcpSocket::readyRead, this, &IncomingProfileLink::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        closedByPeer_ = true;
        fail(QStringLiteral("closed by the peer"));
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (socket_->error() != QAbstractSocket::RemoteHostClosedError)
            fail(socket_->errorString());
    });
}

IncomingProfileLink::~IncomingProfileLink() { socket_->abort(); }

void IncomingProfileLink::start()
{
    if (greeting_.challenge) {
        nonce_ = freshNonce();
        socket_->write(nonce_.toLatin1());
        state_ = State::GreetConnectorId;
        stepDeadline_.start(settings_.greetingStepTimeoutMs);
    } else {
        socket_->write("Ok");
        state_ = State::Messages;
        stepDeadline_.start(settings_.responseTimeoutMs);
    }
    if (socket_->bytesAvailable() > 0)
        onReadyRead();
}

void IncomingProfileLink::onReadyRead() { resume(); }

// Goes on at once unless a turn is queued or the pacer will call back.
void IncomingProfileLink::resume()
{
    if (state_ != State::Closed && !turnQueued_ && !awaitingPacer_)
        takeTurn();
}

void IncomingProfileLink::queueTurn()
{
    turnQueued_ = true;
    QTimer::singleShot(0, this, &IncomingProfileLink::takeTurn);
}

// One turn: read a bounded share of what waits in the socket (unless
// complete messages are still left from the last turn), then handle a
// bounded number of messages. What remains goes on in a later turn.
void IncomingProfileLink::takeTurn()
{
    turnQueued_ = false;
    awaitingPacer_ = false;
    if (state_ == State::Closed)
        return;
    // What came into the socket since the last turn counts before it is
    // read: a stream read to its end in this turn is handed over within it.
    if (!holdMemory())
        return fail(QStringLiteral("buffers of this peer or of all links beyond their limit"));
    if (!backlog_ && !readInput())
        return;
    backlog_ = process();
    if (state_ == State::Closed)
        return;
    if (!holdMemory())
        return fail(QStringLiteral("buffers of this peer or of all links beyond their limit"));
    if (backlog_ || socket_->bytesAvailable() > 0)
        queueTurn();
}

// False when the link ended or waits for the pacer.
bool IncomingProfileLink::readInput()
{
    qint64 room = qMin(settings_.maxReadBytesPerTurn, socket_->bytesAvailable());
    const bool direct = state_ == State::StreamBody && buffer_.isEmpty();
    if (direct)
        room = qMin(room, streamLength_ - streamReceived_);
    if (!isConnected())
        room = qMin(room, settings_.maxUnconnectedProfileBytes - unconnectedBytes_ + 1);
    if (room <= 0)
        return true;
    if (pacer_) {
        // The pacer calls back only while this link lives.
        room = pacer_->grant(room, this, [this] { takeTurn(); });
        if (room == 0) {
            awaitingPacer_ = true;
            return false;
        }
    }
    qint64 got = 0;
    if (direct) {
        got = socket_->read(streamSpace(room), room);
        streamContent_.resize(qsizetype(streamReceived_ + qMax<qint64>(got, 0)));
        if (got > 0) {
            streamReceived_ += got;
            stepDeadline_.start(settings_.streamStallTimeoutMs);
        }
    } else {
        const qsizetype before = buffer_.size();
        buffer_.resize(before + room);
        got = socket_->read(buffer_.data() + before, room);
        buffer_.resize(before + qMax<qint64>(got, 0));
        if (got > 0) {
            onePieceBytes_ = before == 0 ? buffer_.size() : -1;
            lastReadMs_ = monotonicMs();
        }
    }
    if (got > 0 && !isConnected()) {
        unconnectedBytes_ += got;
        if (unconnectedBytes_ > settings_.maxUnconnectedProfileBytes) {
            fail(QStringLiteral("more input than a connection request before the connection"));
            return false;
        }
    }
    return true;
}

// The link's share of the budget: what it buffers and what waits in its
// socket both ways, and what has come of a stream. A length announced holds
// nothing until its bytes arrive, so that a peer announcing long streams and
// sending nothing of them keeps no other peer from sending.
bool IncomingProfileLink::holdMemory()
{
    return lease_.resize(
        buffer_.size() + socket_->bytesAvailable() + socket_->bytesToWrite() + streamRequest_.size() + streamReceived_);
}

// Handles what is buffered, at most maxCommandsPerTurn messages; true when
// complete input is left for the next turn.
bool IncomingProfileLink::process()
{
    int handled = 0;
    while (state_ != State::Closed) {
        if (state_ == State::StreamBody) {
            takeStreamBytes();
            if (state_ == State::StreamBody)
                return false; // the rest of the stream is still in the socket
            ++handled;
            continue;
        }
        if (buffer_.isEmpty())
            return false;
        if (handled >= settings_.maxCommandsPerTurn)
            return true;
        switch (state_) {
        case State::GreetConnectorId: {
            if (buffer_.size() < kIdLength)
                return false;
            const QString id = QString::fromLatin1(buffer_.left(kIdLength));
            buffer_.remove(0, kIdLength);
            if (!isGuid(id)) {
                fail(QStringLiteral("greeting: not a manager identifier"));
                return false;
            }
            greetedManagerId_ = id;
            socket_->write(greeting_.ownManagerId.toLatin1());
            state_ = State::GreetAnswer;
            stepDeadline_.start(settings_.greetingStepTimeoutMs);
            break;
        }
        case State::GreetAnswer: {
            if (buffer_.size() < kAnswerLength)
                return false;
            const QString answer = QString::fromLatin1(buffer_.left(kAnswerLength));
            buffer_.remove(0, kAnswerLength);
            const QString token = greeting_.tokens ? greeting_.tokens(greetedManagerId_) : QString();
            const bool right = !token.isEmpty() && constantTimeEquals(answer, sha1Hex(token, nonce_));
            if (!right) {
                socket_->write("Error");
                socket_->flush();
                fail(QStringLiteral("greeting: wrong token answer"));
                return false;
            }
            socket_->write("Ok");
            state_ = State::Messages;
            stepDeadline_.start(settings_.responseTimeoutMs);
            break;
        }
        case State::StreamLength:
            if (const Rest rest = takeRequestRest(); rest != Rest::None) {
                if (rest == Rest::Pending)
                    return false;
                break;
            }
            if (buffer_.size() < 4)
                return false;
            beginStream();
            break;
        case State::Messages: {
            if (buffer_.size() > settings_.maxProfileMessageBytes) {
                fail(QStringLiteral("message beyond the size limit"));
                return false;
            }
            if (!startsWithLetter(buffer_)) {
                fail(QStringLiteral("message does not start with a letter (unknown framing)"));
                return false;
            }
            QByteArray message;
            if (!takeStructuredMessage(message)) {
                // No end marker: the message ends with a silence.
                idleGap_.start(isLoneStreamRequest() ? settings_.streamRequestSettleMs : settings_.idleGapMs);
                return false;
            }
            handleMessage(message);
            ++handled;
            break;
        }
        case State::StreamBody:
        case State::Greeting:
        case State::AwaitDecision:
        case State::Closed: return false;
        }
    }
    return false;
}

bool IncomingProfileLink::takeStructuredMessage(QByteArray& message)
{
    // CON_PROFIL, REV_PROFIL and DIS_PROFIL end after their two identifiers.
    static const QList<QByteArray> structured{"CON_PROFIL$", "REV_PROFIL$", "DIS_PROFIL$"};
    const QByteArray head = buffer_.left(11).toUpper();
    if (!structured.contains(head))
        return false;
    const qsizetype versionEnd = buffer_.indexOf('$', 11);
    if (versionEnd < 0)
        return false;
    const qsizetype end = versionEnd + 1 + kIdLength + 1 + kIdLength;
    if (buffer_.size() < end)
        return false;
    message = buffer_.left(end);
    buffer_.remove(0, end);
    return true;
}

// A stream request's sender writes nothing more on the link until our
// answer, and one write of a request this short arrives in one piece. When
// the buffer holds just such a request, exactly as one read brought it, only
// a peer that cut its request into several writes could still add to it,
// and the short settle time catches a rest that follows at once; what came
// in pieces then ends after the idle gap, as every other request does.
bool IncomingProfileLink::isLoneStreamRequest() const
{
    if (!isConnected() || buffer_.size() != onePieceBytes_ || buffer_.size() >= kOneSegmentBytes)
        return false;
    const auto message = decodeProfileMessage(buffer_);
    // A description that is empty, or ends in the escape character, may
    // still have its rest coming.
    return message && isName(message->name, msg::SndStream) && message->params.size() == 1
        && !message->params.at(0).endsWith(QLatin1Char('\\'));
}

// A stream request answered after the settle time may have been cut
// across writes after all. What follows it within the idle gap of its last
// byte is the rest of it when it reads as text and cannot be the start of
// the stream's length; it reaches up to the first byte that may begin the
// length (requestRestLength).
IncomingProfileLink::Rest IncomingProfileLink::takeRequestRest()
{
    if (streamRequest_.isEmpty() || buffer_.isEmpty())
        return Rest::None;
    const qsizetype rest = lastReadMs_ - requestEndMs_ <= settings_.idleGapMs
        ? requestRestLength(buffer_, quint8(settings_.maxStreamBytes >> 24))
        : 0;
    if (rest < 0)
        return Rest::Pending;
    if (rest == 0) {
        // The length has begun (or the gap has passed): the request is whole.
        streamRequest_.clear();
        return Rest::None;
    }
    if (streamRequest_.size() + rest > settings_.maxProfileMessageBytes) {
        fail(QStringLiteral("message beyond the size limit"));
        return Rest::Taken;
    }
    streamRequest_ += buffer_.left(rest);
    buffer_.remove(0, rest);
    requestEndMs_ = lastReadMs_;
    if (const auto message = decodeProfileMessage(streamRequest_))
        streamDescription_ = message->params.value(0);
    return Rest::Taken;
}

void IncomingProfileLink::onIdleGap()
{
    if (state_ != State::Messages || buffer_.isEmpty())
        return;
    // Bytes that came but wait for their turn were no silence: the turn
    // that reads them starts the gap again.
    if (turnQueued_ || awaitingPacer_ || socket_->bytesAvailable() > 0)
        return;
    handleMessage(std::exchange(buffer_, {}));
    resume();
}

void IncomingProfileLink::handleMessage(const QByteArray& raw)
{
    idleGap_.stop();
    const auto message = decodeProfileMessage(raw);
    if (!message) {
        if (isConnected())
            qCWarning(lcTethering) << "Malformed profile message from" << peer_.toString() << peerText(raw);
        else
            drop(QStringLiteral("malformed profile message"), peerText(raw));
        return respond(QString::fromLatin1(msg::ResBadCom));
    }
    handleRequest(*message);
    if (state_ == State::StreamLength && raw.size() < kOneSegmentBytes) {
        // Answered after the settle time: kept while its rest may still
        // come (takeRequestRest). What the idle gap ended has ended.
        streamRequest_ = raw;
        requestEndMs_ = lastReadMs_;
    }
}

void IncomingProfileLink::handleRequest(const ProfileMessage& m)
{
    if (isName(m.name, msg::ConProfil)) {
        if (m.params.size() < 2)
            return respond(QString::fromLatin1(msg::ResBadCom));
        const QString managerId = m.params.at(0);
        const QString profileId = m.params.at(1);
        const bool greetedAsOther = !greetedManagerId_.isEmpty() && greetedManagerId_ != managerId;
        if (!isGuid(managerId) || !isGuid(profileId) || greetedAsOther)
            return respond(QString::fromLatin1(msg::ResErCon));
        state_ = State::AwaitDecision;
        stepDeadline_.stop();
        emit connectRequested(this, managerId, profileId);
        return;
    }
    const bool ours = m.params.size() >= 2 && m.params.at(0) == remoteManagerId_ && m.params.at(1) == remoteProfileId_;
    if (isName(m.name, msg::RevProfil) || isName(m.name, msg::DisProfil)) {
        // Neither has a response.
        if (!isConnected())
            return drop(QStringLiteral("%1 on a link not connected").arg(m.name.toUpper()));
        if (!ours) {
            qCWarning(lcTethering) << "Ignored" << m.name << "from" << peer_.toString()
                                   << "on a link not connected to it";
            return;
        }
        if (isName(m.name, msg::RevProfil))
            emit reverseRequested(this);
        else
            emit disconnectRequested(this);
        return;
    }
    if (!isConnected()) {
        drop(QStringLiteral("profile request before a connection"), m.name);
        return respond(QString::fromLatin1(msg::ResBadCom));
    }
    if (isName(m.name, msg::SndString)) {
        // Acknowledged before the application sees it ("received").
        if (m.params.size() != 2 || m.params.at(0).isEmpty())
            return respond(QString::fromLatin1(msg::ResErrStCn));
        respond(QString::fromLatin1(msg::ResStrgCnt));
        emit stringReceived(this, m.params.at(0), m.params.at(1));
    } else if (isName(m.name, msg::SndStream)) {
        streamDescription_ = m.params.value(0);
        respond(QString::fromLatin1(msg::SndStrOk), {streamDescription_});
        state_ = State::StreamLength;
        stepDeadline_.start(settings_.streamStallTimeoutMs);
    } else if (isName(m.name, msg::GetAction)) {
        respond(QString::fromLatin1(msg::ResGetAct));
    } else if (isName(m.name, msg::GetResrcs)) {
        respond(QString::fromLatin1(msg::ResGetRes));
    } else if (isName(m.name, msg::RunAction) || isName(m.name, msg::RunAsnAct)) {
        respond(QString::fromLatin1(msg::ResRunErr));
    } else if (isName(m.name, msg::GetActAsy)) {
        respond(QString::fromLatin1(msg::ResActAsy), {QStringLiteral("2")});
    } else if (isName(m.name, msg::SubResour) || isName(m.name, msg::UnsResour)) {
        respond(QString::fromLatin1(msg::ResUnknown), {m.params.value(0)});
    } else {
        // GET_RESVAL (we publish nothing), wrong names.
        if (!isName(m.name, msg::GetResVal))
            qCWarning(lcTethering) << "Unknown profile request from" << peer_.toString() << peerText(m.name);
        respond(QString::fromLatin1(msg::ResBadCom));
    }
}

void IncomingProfileLink::beginStream()
{
    const qint32 length = qFromBigEndian<qint32>(buffer_.constData());
    buffer_.remove(0, 4);
    streamRequest_.clear();
    if (length < 0 || length > settings_.maxStreamBytes) {
        // Without a trustworthy length the link cannot find its next message.
        return fail(QStringLiteral("stream length %1 refused").arg(length));
    }
    if (length > settings_.maxBufferedBytesPerPeer || length > settings_.maxBufferedBytesTotal)
        return fail(QStringLiteral("stream beyond the buffers of a peer or of all links"));
    streamLength_ = length;
    streamReceived_ = 0;
    state_ = State::StreamBody;
    streamContent_ = QByteArray();
    stepDeadline_.start(settings_.streamStallTimeoutMs);
}

// Room for `bytes` more of the stream after what has come. The buffer grows
// with the bytes that arrive (doubling, up to the announced length), so
// that it takes memory only as the stream comes; the bytes are read into it
// where they belong and it is handed over as it is.
char* IncomingProfileLink::streamSpace(qint64 bytes)
{
    const qint64 needed = streamReceived_ + bytes;
    if (needed > streamContent_.capacity()) {
        const qint64 first = qMin<qint64>(settings_.maxReadBytesPerTurn, streamLength_);
        streamContent_.reserve(
            qsizetype(qMin(streamLength_, std::max({needed, qint64(2) * streamContent_.capacity(), first}))));
    }
    streamContent_.resize(qsizetype(needed));
    return streamContent_.data() + streamReceived_;
}

// The stream's bytes that came with earlier input; the rest is read from
// the socket straight into place.
void IncomingProfileLink::takeStreamBytes()
{
    const qint64 take = qMin<qint64>(streamLength_ - streamReceived_, buffer_.size());
    if (take > 0) {
        memcpy(streamSpace(take), buffer_.constData(), size_t(take));
        buffer_.remove(0, take);
        streamReceived_ += take;
        stepDeadline_.start(settings_.streamStallTimeoutMs);
    }
    if (streamReceived_ == streamLength_)
        finishStream();
}

void IncomingProfileLink::finishStream()
{
    stepDeadline_.stop();
    state_ = State::Messages;
    const QByteArray content = std::exchange(streamContent_, {});
    streamLength_ = streamReceived_ = 0;
    holdMemory();
    respond(QString::fromLatin1(msg::ResStrCnt));
    emit streamReceived(this, streamDescription_, content);
}

void IncomingProfileLink::acceptConnection(const QString& managerId, const QString& profileId)
{
    if (state_ != State::AwaitDecision)
        return;
    remoteManagerId_ = managerId;
    remoteProfileId_ = profileId;
    state_ = State::Messages;
    socket_->setReadBufferSize(settings_.maxReadBytesPerTurn);
    respond(QString::fromLatin1(msg::ResOkCon));
    resume();
}

void IncomingProfileLink::refuseConnection()
{
    if (state_ != State::AwaitDecision)
        return;
    state_ = State::Messages;
    respond(QString::fromLatin1(msg::ResErCon));
    if (state_ == State::Closed)
        return;
    stepDeadline_.start(settings_.responseTimeoutMs);
    resume();
}

void IncomingProfileLink::respond(const QString& name, const QStringList& params)
{
    if (state_ == State::Closed)
        return;
    const QByteArray bytes = encodeProfileMessage(name, params);
    // Before the connection a peer that does not read our answers gets no
    // more than a little queued for it.
    const qint64 queued = socket_->bytesToWrite();
    if (!isConnected() && queued > 0 && queued + bytes.size() > settings_.maxUnauthenticatedQueuedBytes)
        return fail(QStringLiteral("answers not read"));
    socket_->write(bytes);
}

// Stops the link's timers and stops listening to its socket; false when the
// link was closed already.
bool IncomingProfileLink::markClosed()
{
    if (state_ == State::Closed)
        return false;
    state_ = State::Closed;
    idleGap_.stop();
    stepDeadline_.stop();
    socket_->disconnect(this);
    return true;
}

void IncomingProfileLink::close()
{
    if (!markClosed())
        return;
    socket_->flush();
    socket_->disconnectFromHost();
}

void IncomingProfileLink::fail(const QString& reason)
{
    if (!markClosed())
        return;
    socket_->abort();
    if (isConnected())
        qCInfo(lcTethering) << "Profile link from" << peer_.toString() << "ended:" << reason;
    else
        drop(QStringLiteral("profile link not connected ended: %1").arg(reason));
    emit failed(this, reason);
}

void IncomingProfileLink::drop(const QString& reason, const QString& detail) { emit dropped(peer_, reason, detail); }

} // namespace tethering
