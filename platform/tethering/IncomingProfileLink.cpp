#include "tethering/IncomingProfileLink.h"

#include "tethering/ConnectionString.h"
#include "tethering/ManagerLinks.h"
#include "tethering/PairingCrypto.h"
#include "tethering/ProfileMessage.h"

#include "tethering/TetheringLog.h"
#include <QTcpSocket>
#include <QtEndian>

namespace tethering {

namespace {

constexpr qsizetype kIdLength = 38;
constexpr qsizetype kAnswerLength = 40;

bool startsWithLetter(const QByteArray& bytes)
{
    const char c = bytes.at(0);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isName(const QString& name, const char* expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

IncomingProfileLink::IncomingProfileLink(QTcpSocket* socket, Greeting greeting, const TetheringSettings& settings,
                                         BufferLease lease, QObject* parent)
    : QObject(parent), socket_(socket), peer_(plainAddress(socket->peerAddress())), greeting_(std::move(greeting)),
      settings_(settings), lease_(std::move(lease))
{
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(settings_.idleGapMs);
    stepTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &IncomingProfileLink::onIdleGap);
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::GreetAnswer) {
            // A connector without a token for us sends nothing at this step.
            socket_->write("Error");
            socket_->flush();
            return fail(QStringLiteral("greeting: no token answer"));
        }
        if (state_ == State::StreamLength || state_ == State::StreamBody)
            return fail(QStringLiteral("stream stalled"));
        fail(QStringLiteral("no connection request in time"));
    });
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

IncomingProfileLink::~IncomingProfileLink()
{
    socket_->abort();
}

void IncomingProfileLink::start()
{
    if (greeting_.challenge) {
        nonce_ = freshNonce();
        socket_->write(nonce_.toLatin1());
        state_ = State::GreetConnectorId;
        stepTimer_.start(settings_.greetingStepTimeoutMs);
    } else {
        socket_->write("Ok");
        state_ = State::Messages;
        stepTimer_.start(settings_.responseTimeoutMs);
    }
    if (socket_->bytesAvailable() > 0)
        onReadyRead();
}

void IncomingProfileLink::onReadyRead()
{
    if (state_ == State::Closed)
        return;
    buffer_.append(socket_->readAll());
    if (!holdMemory())
        return fail(QStringLiteral("buffers of this peer or of all links beyond their limit"));
    if (!turnQueued_)
        process();
}

// The link's share of the budget: what it buffers, and the whole of a
// stream whose length it has read.
bool IncomingProfileLink::holdMemory()
{
    const qint64 stream = state_ == State::StreamBody ? streamLength_ : 0;
    return lease_.resize(buffer_.size() + stream);
}

void IncomingProfileLink::process()
{
    turnQueued_ = false;
    int handled = 0;
    while (state_ != State::Closed && !buffer_.isEmpty()) {
        if (handled >= settings_.maxCommandsPerTurn) {
            // The rest on a later turn, so that a flood cannot hold the loop.
            turnQueued_ = true;
            QTimer::singleShot(0, this, &IncomingProfileLink::process);
            return;
        }
        switch (state_) {
        case State::GreetConnectorId: {
            if (buffer_.size() < kIdLength)
                return;
            const QString id = QString::fromLatin1(buffer_.left(kIdLength));
            buffer_.remove(0, kIdLength);
            if (!isGuid(id))
                return fail(QStringLiteral("greeting: not a manager identifier"));
            greetedManagerId_ = id;
            socket_->write(greeting_.ownManagerId.toLatin1());
            state_ = State::GreetAnswer;
            stepTimer_.start(settings_.greetingStepTimeoutMs);
            break;
        }
        case State::GreetAnswer: {
            if (buffer_.size() < kAnswerLength)
                return;
            const QString answer = QString::fromLatin1(buffer_.left(kAnswerLength));
            buffer_.remove(0, kAnswerLength);
            const QString token = greeting_.tokens ? greeting_.tokens(greetedManagerId_) : QString();
            const bool right = !token.isEmpty() && constantTimeEquals(answer, sha1Hex(token, nonce_));
            if (!right) {
                socket_->write("Error");
                socket_->flush();
                return fail(QStringLiteral("greeting: wrong token answer"));
            }
            socket_->write("Ok");
            state_ = State::Messages;
            stepTimer_.start(settings_.responseTimeoutMs);
            break;
        }
        case State::StreamLength:
        case State::StreamBody:
            readStream();
            break;
        case State::Messages: {
            if (buffer_.size() > settings_.maxProfileMessageBytes)
                return fail(QStringLiteral("message beyond the size limit"));
            if (!startsWithLetter(buffer_))
                return fail(QStringLiteral("message does not start with a letter (unknown framing)"));
            QByteArray message;
            if (!takeStructuredMessage(message)) {
                // No end marker: the message ends with a silence.
                idleTimer_.start();
                return;
            }
            handleMessage(message);
            ++handled;
            break;
        }
        case State::Greeting:
        case State::AwaitDecision:
        case State::Closed:
            return;
        }
    }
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

void IncomingProfileLink::onIdleGap()
{
    if (state_ != State::Messages || buffer_.isEmpty())
        return;
    handleMessage(std::exchange(buffer_, {}));
    process();
}

void IncomingProfileLink::handleMessage(const QByteArray& raw)
{
    idleTimer_.stop();
    const auto message = decodeProfileMessage(raw);
    if (!message) {
        qCWarning(lcTethering) << "Malformed profile message from" << peer_.toString() << raw.left(200);
        return respond(QString::fromLatin1(msg::ResBadCom));
    }
    handleRequest(*message);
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
        stepTimer_.stop();
        emit connectRequested(this, managerId, profileId);
        return;
    }
    const bool ours = m.params.size() >= 2 && m.params.at(0) == remoteManagerId_ && m.params.at(1) == remoteProfileId_;
    if (isName(m.name, msg::RevProfil) || isName(m.name, msg::DisProfil)) {
        // Neither has a response.
        if (!isConnected() || !ours) {
            qCWarning(lcTethering) << "Ignored" << m.name << "from" << peer_.toString() << "on a link not connected to it";
            return;
        }
        if (isName(m.name, msg::RevProfil))
            emit reverseRequested(this);
        else
            emit disconnectRequested(this);
        return;
    }
    if (!isConnected()) {
        qCWarning(lcTethering) << "Request before a connection from" << peer_.toString() << m.name;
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
        streamContent_.clear();
        stepTimer_.start(settings_.streamStallTimeoutMs);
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
            qCWarning(lcTethering) << "Unknown profile request from" << peer_.toString() << m.name;
        respond(QString::fromLatin1(msg::ResBadCom));
    }
}

void IncomingProfileLink::readStream()
{
    if (state_ == State::StreamLength) {
        if (buffer_.size() < 4)
            return;
        const qint32 length = qFromBigEndian<qint32>(buffer_.constData());
        buffer_.remove(0, 4);
        if (length < 0 || length > settings_.maxStreamBytes) {
            // Without a trustworthy length the link cannot find its next message.
            return fail(QStringLiteral("stream length %1 refused").arg(length));
        }
        streamLength_ = length;
        state_ = State::StreamBody;
        if (!holdMemory())
            return fail(QStringLiteral("stream beyond the buffers left for this peer or for all links"));
        stepTimer_.start(settings_.streamStallTimeoutMs);
    }
    const qint64 missing = streamLength_ - streamContent_.size();
    const qint64 take = qMin<qint64>(missing, buffer_.size());
    if (take > 0) {
        streamContent_.append(buffer_.constData(), take);
        buffer_.remove(0, take);
        stepTimer_.start(settings_.streamStallTimeoutMs);
    }
    if (streamContent_.size() < streamLength_)
        return;
    stepTimer_.stop();
    state_ = State::Messages;
    holdMemory();
    respond(QString::fromLatin1(msg::ResStrCnt));
    emit streamReceived(this, streamDescription_, std::exchange(streamContent_, {}));
}

void IncomingProfileLink::acceptConnection(const QString& managerId, const QString& profileId)
{
    if (state_ != State::AwaitDecision)
        return;
    remoteManagerId_ = managerId;
    remoteProfileId_ = profileId;
    state_ = State::Messages;
    respond(QString::fromLatin1(msg::ResOkCon));
    process();
}

void IncomingProfileLink::refuseConnection()
{
    if (state_ != State::AwaitDecision)
        return;
    state_ = State::Messages;
    respond(QString::fromLatin1(msg::ResErCon));
    stepTimer_.start(settings_.responseTimeoutMs);
    process();
}

void IncomingProfileLink::respond(const QString& name, const QStringList& params)
{
    if (state_ != State::Closed)
        socket_->write(encodeProfileMessage(name, params));
}

// Stops the link's timers and stops listening to its socket; false when the
// link was closed already.
bool IncomingProfileLink::markClosed()
{
    if (state_ == State::Closed)
        return false;
    state_ = State::Closed;
    idleTimer_.stop();
    stepTimer_.stop();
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
    qCInfo(lcTethering) << "Profile link from" << peer_.toString() << "ended:" << reason;
    emit failed(this, reason);
}

} // namespace tethering
