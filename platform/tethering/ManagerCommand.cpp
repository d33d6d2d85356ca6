/*
 * Converts manager commands to and from their wire text. Encoding escapes "|" inside fields, joins
 * the fields with "|", escapes every "~" and ends the command with one. Splitting cuts text at
 * each unescaped "~". Decoding cuts a piece into fields at each "|" that follows an even run of
 * backslashes, so the two agree on backslashes. ManagerCommandBuffer cuts a TCP byte stream at the
 * same "~" marks, checks each command against the length limit and strict UTF-8, then splits it.
 * datagramPieces does the same for one whole datagram.
 */
#include "tethering/ManagerCommand.h"

#include <QStringDecoder>

namespace tethering {

namespace {

// Only the single character before counts, so a "~" after two backslashes is also treated as
// escaped.
bool isEscaped(const QString& text, qsizetype i) { return i > 0 && text.at(i - 1) == QLatin1Char('\\'); }

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    // Being stateless, each call stands alone: a multi-byte sequence cut off at the end of `bytes`
    // shows up as an error and is not kept for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray encodeManagerCommand(const ManagerCommand& command)
{
    QStringList fields;
    // The three extra slots hold the name, the sender's field and the version.
    fields.reserve(command.params.size() + 3);
    fields << command.name << command.field << QString::number(command.version) << command.params;
    QString joined;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f > 0)
            joined.append(QLatin1Char('|'));
        // For a "|", run+1 more backslashes follow the run already written, giving an odd count of
        // 2·run+1, which decoding reads as a literal "|" and halves back to run. For example,
        // field a\|b becomes a\\\|b.
        qsizetype run = 0; // backslashes just written
        for (const QChar c : std::as_const(fields[f])) {
            if (c == QLatin1Char('|'))
                joined.append(QString(run + 1, QLatin1Char('\\')));
            joined.append(c);
            run = c == QLatin1Char('\\') ? run + 1 : 0;
        }
        if (run == 0)
            continue;
        joined.append(QString(run, QLatin1Char('\\')));
        // After the last field an empty one, which reading drops, keeps its
        // backslashes from the final "~".
        if (f == fields.size() - 1)
            joined.append(QLatin1Char('|'));
    }
    // This runs after the fields are joined, so a "~" inside any field is escaped too;
    // splitManagerCommands turns it back into a plain "~".
    joined.replace(QLatin1Char('~'), QLatin1String("\\~"));
    joined.append(QLatin1Char('~'));
    return joined.toUtf8();
}

QStringList splitManagerCommands(const QString& text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('~')) {
            if (isEscaped(text, i)) {
                // Drops the backslash that was already appended, leaving only the "~".
                current.chop(1);
                current.append(c);
                continue;
            }
            // Consecutive "~" characters yield no empty piece.
            if (!current.isEmpty())
                pieces << current;
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

std::optional<ManagerCommand> decodeManagerCommand(const QString& piece)
{
    QStringList fields;
    QString current;
    qsizetype run = 0; // backslashes read and not yet taken
    // Emits `count` backslashes, which is either the whole run or half of it, and starts a new
    // run.
    const auto takeRun = [&](qsizetype count) {
        if (count > 0)
            current.append(QString(count, QLatin1Char('\\')));
        run = 0;
    };
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (c == QLatin1Char('\\')) {
            ++run;
        } else if (c != QLatin1Char('|') || i == 0) {
            takeRun(run);
            current.append(c);
        } else if (run % 2 == 1) {
            takeRun(run / 2);
            current.append(c);
        } else {
            // An even run, including none, makes a separator, for example 2 backslashes give 1
            // backslash at the field's end.
            takeRun(run / 2);
            fields << current;
            current.clear();
        }
    }
    // A run at the very end of the piece is kept whole, not halved.
    takeRun(run);
    // A trailing empty field is lost, as peers lose it.
    if (!current.isEmpty())
        fields << current;
    if (fields.size() < 3)
        return std::nullopt;
    bool ok = false;
    const int version = fields.at(2).trimmed().toInt(&ok);
    // The second test rejects a version with surrounding spaces, whatever toInt itself accepts.
    if (!ok || fields.at(2).trimmed() != fields.at(2))
        return std::nullopt;
    ManagerCommand command;
    command.name = fields.at(0);
    command.field = fields.at(1);
    command.version = version;
    command.params = fields.mid(3);
    return command;
}

ManagerCommandBuffer::Status ManagerCommandBuffer::append(const QByteArray& bytes, QStringList& pieces, int& malformed)
{
    buffer_.append(bytes);
    qsizetype start = 0;
    // Bytes before scanned_ hold no end of a command: only the new ones are
    // looked at, so a command that arrives a byte at a time costs its length.
    for (qsizetype i = buffer_.indexOf('~', scanned_); i >= 0; i = buffer_.indexOf('~', i + 1)) {
        // A "\~" is not an end; the byte before it may come from an earlier call, because
        // unfinished bytes stay in buffer_.
        if (i > 0 && buffer_.at(i - 1) == '\\')
            continue;
        // `raw` includes its "~", and that byte counts against the limit.
        const QByteArray raw = buffer_.mid(start, i + 1 - start);
        start = i + 1;
        // An oversized command discards everything buffered and ends the scan; pieces already
        // moved into `pieces` stay there.
        if (raw.size() > max_) {
            clear();
            return Status::TooLong;
        }
        // A command that is not valid UTF-8 is dropped whole and counted once.
        if (auto text = decodeUtf8Strict(raw))
            pieces << splitManagerCommands(*text);
        else
            ++malformed;
    }
    buffer_.remove(0, start);
    // What remains has all been scanned, so the next search starts after it.
    scanned_ = buffer_.size();
    // A command that never ends is refused once its unfinished bytes exceed the limit, so buffer_
    // cannot grow without bound.
    if (buffer_.size() > max_) {
        clear();
        return Status::TooLong;
    }
    // What is kept is a command's beginning: no more room than it takes.
    if (buffer_.isEmpty())
        buffer_ = QByteArray();
    else if (buffer_.capacity() > 2 * buffer_.size() + 4096)
        buffer_.squeeze();
    return Status::Ok;
}

void ManagerCommandBuffer::clear()
{
    buffer_ = QByteArray();
    // Resetting scanned_ with the buffer keeps the next search from starting beyond the buffer's
    // end.
    scanned_ = 0;
}

QStringList datagramPieces(const QByteArray& datagram, int& malformed)
{
    // The datagram is decoded as one unit, so a single bad byte drops every command in it and
    // counts as one.
    auto text = decodeUtf8Strict(datagram);
    if (!text) {
        ++malformed;
        return {};
    }
    return splitManagerCommands(*text);
}

} // namespace tethering
