/*
 * Encodes and decodes the records of the plug-in protocol. A message is the kMagic header, then
 * records each written as a one-letter tag, a space, the decimal data length, a newline, the data
 * and a newline, and finally the line "E". MessageReader parses incrementally as pieces arrive,
 * keeping its position across feeds and limiting total size and record count; decodeMessage is the
 * one-shot form. CallRequest and CallReply map their fields to tagged records and back.
 * ReplyReader first skips output that comes before the header line, then hands the rest to a
 * MessageReader and builds a CallReply once the message is complete.
 */
#include "platform/automation/protocol.h"

#include <utility>

namespace lh::automation {

namespace {

// Every caller may pass a null problem.
void setProblem(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

} // namespace

// The length counts bytes, so data may contain newlines. For example, {'R', "True"} becomes "R
// 4\nTrue\n", and "E\n" follows the last record.
QByteArray encodeMessage(const QList<Record>& records)
{
    QByteArray out(kMagic);
    for (const Record& r : records) {
        out += r.tag;
        out += ' ';
        out += QByteArray::number(r.data.size());
        out += '\n';
        out += r.data;
        out += '\n';
    }
    out += "E\n";
    return out;
}

// Once the state is Complete or Malformed, later pieces are ignored and the same state is
// returned. problem_ keeps the reason, so every later feed reports the same problem.
Decode MessageReader::feed(const QByteArray& piece, QString* problem)
{
    if (state_ == Decode::Incomplete) {
        buf_ += piece;
        state_ = parse(&problem_);
        // Refused as soon as it outgrows the bound, not once it is all in;
        // a whole message is measured to its end line.
        const qsizetype size = state_ == Decode::Complete ? used() : consumed_ + buf_.size();
        // A size overrun does not replace a problem that parse already reported.
        if (state_ != Decode::Malformed && size > kMaxMessageBytes) {
            state_ = Decode::Malformed;
            problem_ = QStringLiteral("the message is larger than %1 MB").arg(kMaxMessageBytes / (1024 * 1024));
        }
        // The records taken leave the buffer now and then, so that it holds
        // about the record being read.
        if (state_ == Decode::Incomplete && pos_ >= 65536 && pos_ >= buf_.size() / 2) {
            buf_.remove(0, pos_);
            consumed_ += pos_;
            pos_ = 0;
        }
    }
    if (state_ == Decode::Malformed)
        setProblem(problem, problem_);
    return state_;
}

// Parsing resumes at pos_, and records already taken stay taken. Each Incomplete return leaves
// pos_ at the start of the unfinished record, so the next feed reads that record again from its
// tag.
Decode MessageReader::parse(QString* problem)
{
    const QByteArray magic(kMagic);
    if (!header_) {
        // A buffer shorter than the header is fine as long as it is a prefix of the header.
        if (buf_.size() < magic.size())
            return magic.startsWith(buf_) ? Decode::Incomplete
                                          : (setProblem(problem, QStringLiteral("the message has no header")), Decode::Malformed);
        if (!buf_.startsWith(magic)) {
            setProblem(problem, QStringLiteral("the message has no header"));
            return Decode::Malformed;
        }
        header_ = true;
        pos_ = magic.size();
    }
    for (;;) {
        // The tag and the byte after it must both be present.
        if (pos_ + 2 > buf_.size())
            return Decode::Incomplete;
        const char tag = buf_.at(pos_);
        if (tag == 'E') {
            if (buf_.at(pos_ + 1) != '\n') {
                setProblem(problem, QStringLiteral("the end line is damaged"));
                return Decode::Malformed;
            }
            pos_ += 2;
            return Decode::Complete;
        }
        // Tags are only upper-case letters followed by a space.
        if (!((tag >= 'A' && tag <= 'Z')) || buf_.at(pos_ + 1) != ' ') {
            setProblem(problem, QStringLiteral("a record starts with an unexpected character"));
            return Decode::Malformed;
        }
        const qsizetype nl = buf_.indexOf('\n', pos_ + 2);
        if (nl < 0) {
            // The length line is capped at 20 bytes, which is enough for any qlonglong, so a line
            // that never ends cannot make the buffer grow without limit.
            if (buf_.size() - (pos_ + 2) > 20) {
                setProblem(problem, QStringLiteral("a record length is too long"));
                return Decode::Malformed;
            }
            return Decode::Incomplete;
        }
        const QByteArray lenText = buf_.mid(pos_ + 2, nl - pos_ - 2);
        bool ok = false;
        const qlonglong len = lenText.toLongLong(&ok);
        // toLongLong would accept a leading '+', so it is refused here, together with negative and
        // empty lengths.
        if (!ok || len < 0 || lenText.isEmpty() || lenText.at(0) == '+') {
            setProblem(problem, QStringLiteral("a record length is not a number"));
            return Decode::Malformed;
        }
        const qsizetype dataStart = nl + 1;
        // Written as the room left rather than as a sum, so that a huge len cannot overflow
        // dataStart + len. consumed_ + dataStart is the absolute offset of the data.
        if (len > kMaxMessageBytes - (consumed_ + dataStart)) {
            setProblem(problem, QStringLiteral("the message is larger than %1 MB").arg(kMaxMessageBytes / (1024 * 1024)));
            return Decode::Malformed;
        }
        // The data and its closing newline must both have arrived.
        if (dataStart + len + 1 > buf_.size())
            return Decode::Incomplete;
        if (buf_.at(dataStart + len) != '\n') {
            setProblem(problem, QStringLiteral("a record does not end where its length says"));
            return Decode::Malformed;
        }
        // The count is checked before appending, so one record more than the limit is refused.
        if (records_.size() >= kMaxMessageRecords) {
            setProblem(problem, QStringLiteral("the message holds more than %1 records").arg(kMaxMessageRecords));
            return Decode::Malformed;
        }
        records_.append(Record{tag, buf_.mid(dataStart, len)});
        pos_ = dataStart + len + 1;
    }
}

// records is emptied unless the message is complete; used is optional.
Decode decodeMessage(const QByteArray& bytes, QList<Record>* records, qsizetype* used, QString* problem)
{
    MessageReader reader;
    const Decode d = reader.feed(bytes, problem);
    *records = d == Decode::Complete ? reader.records() : QList<Record>();
    if (d == Decode::Complete && used)
        *used = reader.used();
    return d;
}

// For class "Shirefile.Import", member "Run" and arguments {"x"}, this gives the records C, M and
// one A, in that order; arguments keep their order.
QByteArray CallRequest::encode() const
{
    QList<Record> r;
    r.append({'C', className.toUtf8()});
    r.append({'M', member.toUtf8()});
    for (const QString& a : args)
        r.append({'A', a.toUtf8()});
    return encodeMessage(r);
}

Decode CallRequest::decode(const QByteArray& bytes, CallRequest* out, QString* problem)
{
    QList<Record> records;
    const Decode d = decodeMessage(bytes, &records, nullptr, problem);
    if (d != Decode::Complete)
        return d;
    return fromRecords(records, out, problem);
}

// The records may come in any order, but C and M must each appear exactly once. out is left
// untouched on failure.
Decode CallRequest::fromRecords(const QList<Record>& records, CallRequest* out, QString* problem)
{
    CallRequest req;
    int classes = 0, members = 0;
    for (const Record& r : records) {
        switch (r.tag) {
        case 'C': req.className = QString::fromUtf8(r.data); ++classes; break;
        case 'M': req.member = QString::fromUtf8(r.data); ++members; break;
        case 'A': req.args.append(QString::fromUtf8(r.data)); break;
        default:
            setProblem(problem, QStringLiteral("the call holds an unknown record"));
            return Decode::Malformed;
        }
    }
    if (classes != 1 || members != 1) {
        setProblem(problem, QStringLiteral("the call does not name one class and one member"));
        return Decode::Malformed;
    }
    *out = req;
    return Decode::Complete;
}

CallReply CallReply::ofValue(bool v)
{
    CallReply r;
    r.value = v;
    return r;
}

CallReply CallReply::ofError(long number, const QString& source, const QString& description)
{
    CallReply r;
    r.isError = true;
    r.number = number;
    r.source = source;
    r.description = description;
    return r;
}

// An error answer becomes N, S and D records, and a value answer becomes a single R record.
QByteArray CallReply::encode() const
{
    QList<Record> r;
    if (isError) {
        r.append({'N', QByteArray::number(qlonglong(number))});
        r.append({'S', source.toUtf8()});
        r.append({'D', description.toUtf8()});
    } else {
        r.append({'R', value ? QByteArrayLiteral("True") : QByteArrayLiteral("False")});
    }
    return encodeMessage(r);
}

Decode CallReply::decode(const QByteArray& bytes, CallReply* out, QString* problem)
{
    ReplyReader reader;
    return reader.feed(bytes, out, problem);
}

// The plug-in's stdout may carry other text before the answer, so the header counts only at the
// start of the output or right after a newline. lineStart_ tells whether pending_ begins at such a
// point.
Decode ReplyReader::feed(const QByteArray& piece, CallReply* out, QString* problem)
{
    // The answer starts at the header, at the start of the output or of a line.
    static const QByteArray magic(kMagic);
    static const QByteArray lineMagic = QByteArray("\n") + magic;
    if (found_)
        return fromRecordsOnce(message_.feed(piece, problem), out, problem);
    pending_ += piece;
    if (lineStart_ && pending_.startsWith(magic)) {
        found_ = true;
    } else if (lineStart_ && magic.startsWith(pending_)) {
        return Decode::Incomplete; // the header may still be on its way
    } else if (const qsizetype nl = pending_.indexOf(lineMagic); nl >= 0) {
        pending_.remove(0, nl + 1);
        found_ = true;
    } else {
        // Keep only a last line short enough to be the start of a header.
        const qsizetype last = pending_.lastIndexOf('\n');
        // The last partial line is kept if it could still be the start of a header split across
        // pieces; for example, a piece ending in a newline and the first two header bytes keeps
        // those two bytes.
        if (last >= 0 && pending_.size() - (last + 1) < magic.size()) {
            pending_.remove(0, last + 1);
            lineStart_ = true;
        } else {
            pending_.clear();
            // Otherwise nothing is kept, and the next piece does not begin a line.
            lineStart_ = false;
        }
        return Decode::Incomplete;
    }
    // pending_ is handed over from the header on and left empty; later pieces go straight to
    // message_.
    const QByteArray start = std::exchange(pending_, QByteArray());
    return fromRecordsOnce(message_.feed(start, problem), out, problem);
}

// Incomplete and Malformed pass through unchanged. Because message_ keeps returning Complete, a
// feed after completion rebuilds the same reply.
Decode ReplyReader::fromRecordsOnce(Decode read, CallReply* out, QString* problem)
{
    if (read != Decode::Complete)
        return read;
    return fromRecords(message_.records(), out, problem);
}

// Exactly one kind is required: R records or N records, with S and D optional. When a tag repeats,
// the later record wins, and a message with both R and N is refused.
Decode ReplyReader::fromRecords(const QList<Record>& records, CallReply* out, QString* problem)
{
    CallReply reply;
    bool haveValue = false, haveNumber = false;
    for (const Record& r : records) {
        switch (r.tag) {
        case 'R':
            if (r.data == "True")
                reply.value = true;
            else if (r.data == "False")
                reply.value = false;
            else {
                setProblem(problem, QStringLiteral("the answer is neither True nor False"));
                return Decode::Malformed;
            }
            haveValue = true;
            break;
        case 'N': {
            bool ok = false;
            reply.number = long(r.data.toLongLong(&ok));
            if (!ok) {
                setProblem(problem, QStringLiteral("the error number is not a number"));
                return Decode::Malformed;
            }
            haveNumber = true;
            break;
        }
        case 'S': reply.source = QString::fromUtf8(r.data); break;
        case 'D': reply.description = QString::fromUtf8(r.data); break;
        default:
            setProblem(problem, QStringLiteral("the answer holds an unknown record"));
            return Decode::Malformed;
        }
    }
    if (haveValue == haveNumber) {
        setProblem(problem, QStringLiteral("the answer holds neither a value nor an error"));
        return Decode::Malformed;
    }
    reply.isError = haveNumber;
    *out = reply;
    return Decode::Complete;
}

} // namespace lh::automation
