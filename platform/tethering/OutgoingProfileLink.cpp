/*
 * Drives one outgoing TCP link to a remote profile through a state machine: connect, greet (plain
 * "Ok", or nonce, identifier and token answer), send CON_PROFIL with bounded retries, then for
 * ConnectBack ask GetAction and GetResources, and finally sit in Ready carrying one string or
 * stream job at a time. Incoming bytes gather in buffer_ and become one message when a greeting
 * step has its fixed length, when they equal one of the answers listed in exact_, or when
 * idleTimer_ sees a pause. responseTimer_ bounds every wait; it or a socket error leads to fail(),
 * which closes the link and signals failed. A message written without an answer sets a quiet
 * deadline that the next job waits out through whenQuiet.
 */
#include "tethering/OutgoingProfileLink.h"

#include "tethering/ConnectionString.h"
#include "tethering/PairingCrypto.h"
#include "tethering/ProfileMessage.h"

#include "tethering/TetheringLog.h"
#include <QTcpSocket>
#include <QtEndian>

namespace tethering {

namespace {
// The acceptor's first greeting is either "Ok" or a nonce of exactly this many bytes.
constexpr qsizetype kNonceLength = 10;
// The acceptor's identifier is read by this count alone, never by a pause.
constexpr qsizetype kIdLength = 38;
} // namespace

OutgoingProfileLink::OutgoingProfileLink(Mode mode, const QString& host, quint16 port, Identity identity,
    TokenLookup tokens, const TetheringSettings& settings, QObject* parent)
    : QObject(parent)
    , mode_(mode)
    , host_(host)
    , port_(port)
    , id_(std::move(identity))
    , tokens_(std::move(tokens))
    , settings_(settings)
{
    // Both timers are restarted by hand: responseTimer_ by await for each step, idleTimer_ by
    // every read that did not yet complete a message.
    responseTimer_.setSingleShot(true);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(settings_.idleGapMs);
    connect(&responseTimer_, &QTimer::timeout, this, [this] {
        // A timeout while still connecting is not counted as a missed answer; any later step's
        // timeout is.
        timedOut_ = state_ != State::Connecting;
        fail(QStringLiteral("no answer in time"));
    });
    connect(&idleTimer_, &QTimer::timeout, this, &OutgoingProfileLink::onIdleGap);
}

OutgoingProfileLink::~OutgoingProfileLink()
{
    // The socket is a child of this object and goes with it; aborting first drops the connection
    // without a graceful close.
    if (socket_)
        socket_->abort();
}

bool OutgoingProfileLink::isBusy() const
{
    return state_ == State::QuietWait || state_ == State::AwaitString || state_ == State::AwaitStreamOk
        || state_ == State::AwaitStreamCount;
}

void OutgoingProfileLink::start()
{
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &OutgoingProfileLink::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &OutgoingProfileLink::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (state_ != State::Closed)
            fail(QStringLiteral("link lost: %1").arg(socket_->errorString()));
    });
    state_ = State::Connecting;
    // The connect timeout uses the same timer that each later await restarts with its own step's
    // timeout.
    responseTimer_.start(settings_.connectTimeoutMs);
    socket_->connectToHost(host_, port_);
}

void OutgoingProfileLink::onConnected()
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // No exact answers: the first greeting ends by its length or by the idle gap, as "Ok" is
    // shorter than a nonce.
    await(State::GreetFirst, {}, settings_.greetingStepTimeoutMs);
    // Bytes that came with the connection are handled now rather than waiting for another
    // readyRead.
    if (socket_->bytesAvailable() > 0)
        onReadyRead();
}

void OutgoingProfileLink::await(State state, QList<QByteArray> exact, int timeoutMs)
{
    state_ = state;
    exact_ = std::move(exact);
    responseTimer_.start(timeoutMs);
}

void OutgoingProfileLink::onReadyRead()
{
    if (state_ == State::Closed)
        return;
    buffer_.append(socket_->readAll());
    // The limit holds whatever the state, so a peer cannot grow the buffer while no message
    // completes.
    if (buffer_.size() > settings_.maxProfileMessageBytes) {
        fail(QStringLiteral("answer beyond the size limit"));
        return;
    }
    switch (state_) {
    case State::GreetFirst:
        // The whole buffer is taken, so a message longer than a nonce reaches handleGreeting,
        // which refuses anything not exactly ten bytes.
        if (buffer_.size() >= kNonceLength)
            return complete(std::exchange(buffer_, {}));
        break;
    case State::GreetAcceptorId:
        // Only the identifier is taken; bytes after it stay buffered for the GreetResult step.
        if (buffer_.size() >= kIdLength) {
            const QByteArray id = buffer_.left(kIdLength);
            buffer_.remove(0, kIdLength);
            return complete(id);
        }
        break;
    case State::Ready:
    case State::QuietWait:
    case State::ConRetryWait:
    case State::Connecting:
    case State::Idle:
        // Nothing is awaited: whatever comes does not belong to a request.
        qCWarning(lcTethering) << "Unexpected bytes on a profile link dropped:" << peerText(buffer_);
        buffer_.clear();
        return;
    // States with a list of answers complete at once on an exact match; GetAction and GetResources
    // have an empty list, so only the idle gap completes their message.
    default:
        if (exact_.contains(buffer_))
            return complete(std::exchange(buffer_, {}));
        break;
    }
    idleTimer_.start();
}

void OutgoingProfileLink::onIdleGap()
{
    if (state_ == State::Closed || buffer_.isEmpty())
        return;
    // A partial identifier waits for more bytes until the response timer ends the step.
    if (state_ == State::GreetAcceptorId)
        return; // read by count only
    complete(std::exchange(buffer_, {}));
}

void OutgoingProfileLink::complete(const QByteArray& message)
{
    // Both timers stop here so that the handler's next await starts them afresh.
    idleTimer_.stop();
    responseTimer_.stop();
    switch (state_) {
    case State::GreetFirst:
    case State::GreetAcceptorId:
    case State::GreetResult: handleGreeting(message); break;
    default: handleResponse(message); break;
    }
}

void OutgoingProfileLink::handleGreeting(const QByteArray& message)
{
    if (state_ == State::GreetFirst) {
        if (message == "Ok")
            return sendConProfil();
        if (message.size() != kNonceLength)
            return fail(QStringLiteral("greeting not understood"));
        // The acceptor has a password: prove our pairing token.
        greetingNonce_ = QString::fromLatin1(message);
        writeMessage(id_.ownManagerId.toUtf8(), true);
        return await(State::GreetAcceptorId, {}, settings_.greetingStepTimeoutMs);
    }
    if (state_ == State::GreetAcceptorId) {
        if (QString::fromLatin1(message) != id_.remoteManagerId)
            return fail(QStringLiteral("greeting from another manager"));
        // With no token known nothing is written, and the acceptor's Ok or Error alone decides the
        // greeting.
        const QString token = tokens_ ? tokens_(id_.remoteManagerId) : QString();
        if (!token.isEmpty())
            writeMessage(sha1Hex(token, greetingNonce_).toLatin1(), true);
        return await(
            State::GreetResult, {QByteArrayLiteral("Ok"), QByteArrayLiteral("Error")}, settings_.greetingStepTimeoutMs);
    }
    if (message == "Ok")
        return sendConProfil();
    fail(QStringLiteral("greeting refused"));
}

void OutgoingProfileLink::sendConProfil()
{
    writeMessage(encodeProfileMessage(QString::fromLatin1(msg::ConProfil), {id_.ownManagerId, id_.ownProfileId}), true);
    await(State::ConProfil,
        {encodeProfileMessage(QString::fromLatin1(msg::ResOkCon)),
            encodeProfileMessage(QString::fromLatin1(msg::ResErCon)),
            encodeProfileMessage(QString::fromLatin1(msg::ResBadCom))},
        settings_.responseTimeoutMs);
}

void OutgoingProfileLink::handleResponse(const QByteArray& message)
{
    const auto decoded = decodeProfileMessage(message);
    // A message that does not decode gives an empty name and matches none of the answers below,
    // yet GetAction and GetResources move on whatever the answer was.
    const QString name = decoded ? decoded->name : QString();
    switch (state_) {
    case State::ConProfil:
        if (name == QLatin1String(msg::ResOkCon)) {
            if (mode_ == Mode::ConnectBack) {
                writeMessage(encodeProfileMessage(QString::fromLatin1(msg::GetAction)), true);
                return await(State::GetAction, {}, settings_.responseTimeoutMs);
            }
            // REV_PROFIL has no answer, so it sets the quiet deadline that a first job waits out.
            writeMessage(
                encodeProfileMessage(QString::fromLatin1(msg::RevProfil), {id_.ownManagerId, id_.ownProfileId}), false);
            state_ = State::Ready;
            emit established();
            return;
        }
        // Bounded by connectRetries: with 2, the third ResErCon fails the link.
        if (name == QLatin1String(msg::ResErCon) && conRetries_ < settings_.connectRetries) {
            // The peer may not have registered our profile yet.
            ++conRetries_;
            state_ = State::ConRetryWait;
            QTimer::singleShot(settings_.connectRetryDelayMs, this, [this] {
                // A failure or close during the delay leaves another state, so the retry is
                // dropped.
                if (state_ == State::ConRetryWait)
                    sendConProfil();
            });
            return;
        }
        return fail(QStringLiteral("connection refused by the remote profile"));
    case State::GetAction:
        writeMessage(encodeProfileMessage(QString::fromLatin1(msg::GetResrcs)), true);
        return await(State::GetResources, {}, settings_.responseTimeoutMs);
    case State::GetResources:
        writeMessage(
            encodeProfileMessage(QString::fromLatin1(msg::RevProfil), {id_.ownManagerId, id_.ownProfileId}), false);
        state_ = State::Ready;
        emit established();
        return;
    // Only ResStrgCnt counts as success; ResErrStCn or any other answer finishes the job as
    // failed.
    case State::AwaitString: return finishJob(name == QLatin1String(msg::ResStrgCnt));
    case State::AwaitStreamOk: {
        if (name != QLatin1String(msg::SndStrOk))
            return finishJob(false);
        // The length goes only after the acknowledgement, else it would be
        // read as part of the command. The content goes from the resource's
        // own bytes: the socket keeps a reference to them, not a copy.
        char length[4];
        // The length goes as a 4-byte big-endian prefix ahead of the content.
        qToBigEndian<qint32>(qint32(jobContent_.size()), length);
        socket_->write(length, sizeof length);
        socket_->write(std::exchange(jobContent_, {}));
        // The stall timeout bounds both the content's writing and the count that answers it.
        return await(State::AwaitStreamCount,
            {encodeProfileMessage(QString::fromLatin1(msg::ResStrCnt)),
                encodeProfileMessage(QString::fromLatin1(msg::ResErrScn))},
            settings_.streamStallTimeoutMs);
    }
    case State::AwaitStreamCount: return finishJob(name == QLatin1String(msg::ResStrCnt));
    default: return;
    }
}

void OutgoingProfileLink::finishJob(bool ok)
{
    // The link is Ready again before the signal, so a handler may start the next job at once.
    state_ = State::Ready;
    jobDescription_.clear();
    jobContent_.clear();
    emit jobFinished(ok);
}

void OutgoingProfileLink::sendString(const QString& description, const QString& text)
{
    whenQuiet([this, description, text] {
        if (state_ != State::Ready)
            return;
        jobDescription_ = description;
        writeMessage(encodeProfileMessage(QString::fromLatin1(msg::SndString), {description, valueToWire(text)}), true);
        await(State::AwaitString,
            {encodeProfileMessage(QString::fromLatin1(msg::ResStrgCnt)),
                encodeProfileMessage(QString::fromLatin1(msg::ResErrStCn))},
            settings_.responseTimeoutMs);
    });
}

void OutgoingProfileLink::sendStream(const QString& description, const QByteArray& content)
{
    whenQuiet([this, description, content] {
        if (state_ != State::Ready)
            return;
        jobDescription_ = description;
        jobContent_ = content;
        writeMessage(encodeProfileMessage(QString::fromLatin1(msg::SndStream), {description}), true);
        await(State::AwaitStreamOk, {encodeProfileMessage(QString::fromLatin1(msg::SndStrOk), {description})},
            settings_.responseTimeoutMs);
    });
}

// QuietWait makes isBusy and isEstablished true while the step waits; a fail in that time also
// emits jobFinished(false).
void OutgoingProfileLink::whenQuiet(std::function<void()> step)
{
    // Held by a busy state so that a second request waits its turn.
    state_ = State::QuietWait;
    // A default deadline (never set, or cleared by peerCaughtUp) reports -1 and an expired one 0:
    // both run the step on the next turn. Example: quiet time 200 ms, REV_PROFIL written 50 ms
    // ago, the step waits 150 ms.
    const qint64 wait = quietUntil_.remainingTime();
    QTimer::singleShot(wait > 0 ? int(wait) : 0, this, [this, step = std::move(step)] {
        if (state_ == State::Closed)
            return;
        state_ = State::Ready;
        step();
    });
}

void OutgoingProfileLink::writeMessage(const QByteArray& bytes, bool answered)
{
    socket_->write(bytes);
    // Without an answer to wait for, the peer needs a moment to take this
    // message alone before the next one arrives.
    if (!answered)
        quietUntil_.setRemainingTime(settings_.quietAfterUnansweredMs);
}

void OutgoingProfileLink::disconnectGracefully()
{
    if (state_ == State::Closed || !socket_)
        return;
    // DIS_PROFIL is sent only once the greeting is over and the socket is still connected.
    const bool greeted = state_ != State::Connecting && state_ != State::GreetFirst && state_ != State::GreetAcceptorId
        && state_ != State::GreetResult;
    if (greeted && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(encodeProfileMessage(QString::fromLatin1(msg::DisProfil), {id_.ownManagerId, id_.ownProfileId}));
    closeSocket(true);
}

void OutgoingProfileLink::abort()
{
    if (state_ == State::Closed)
        return;
    closeSocket(false);
}

void OutgoingProfileLink::fail(const QString& reason)
{
    if (state_ == State::Closed)
        return;
    // Taken before closeSocket sets Closed, which would make isBusy false.
    const bool busy = isBusy();
    closeSocket(false);
    qCInfo(lcTethering) << "Profile link to" << host_ << port_ << "ended:" << reason;
    // The job's owner hears of its end before the link's failure.
    if (busy)
        emit jobFinished(false);
    emit failed(reason);
}

void OutgoingProfileLink::closeSocket(bool graceful)
{
    // Closed comes first so that handlers reached through the socket calls below return at once.
    state_ = State::Closed;
    responseTimer_.stop();
    idleTimer_.stop();
    if (!socket_)
        return;
    // Our slots are cut off, so neither disconnecting nor aborting emits anything back into this
    // object.
    socket_->disconnect(this);
    if (graceful && socket_->state() == QAbstractSocket::ConnectedState) {
        // Flushing first writes what is queued, such as DIS_PROFIL, before the socket closes.
        socket_->flush();
        socket_->disconnectFromHost();
    } else {
        socket_->abort();
    }
}

} // namespace tethering
