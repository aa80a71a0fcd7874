#pragma once
// The wire format of a plug-in call, shared by the caller (automation.h) and
// the entry side every plug-in program uses (plugins/common).
//
// One message is a header line "LHAUTO/1", then records, then the end line
// "E". A record is a one-letter tag, a blank, the byte length of its data in
// decimal, a line feed, the data (UTF-8, any bytes, line breaks included) and
// a closing line feed. Lengths make the framing independent of the content,
// so documents with line breaks, quotes or NUL characters travel intact.
//
// Call (caller -> plug-in, on standard input):
//   C <class name>   M <member name>   A <argument>   (one A per argument)
// Answer (plug-in -> caller, on standard output, after a line feed so it
// starts on a line of its own), either
//   R True | R False
// or an error:
//   N <number>   S <source>   D <description>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lh::automation {

inline constexpr char kMagic[] = "LHAUTO/1\n";

struct Record {
    char tag = 0;
    QByteArray data;
};

enum class Decode { Incomplete, Complete, Malformed };

// The largest message either side reads: a call or an answer beyond it is
// refused as soon as it outgrows it (no call of the program's comes near:
// a Parameters document and a site configuration are kilobytes).
inline constexpr qsizetype kMaxMessageBytes = qsizetype(64) * 1024 * 1024;
// The most records either side reads in one message: a call holds its
// class, member and arguments, an answer three records at most. Each record
// read is kept with a few dozen bytes of its own beside its data, so a
// message of empty records is refused long before it costs more than its
// bytes.
inline constexpr qsizetype kMaxMessageRecords = 65536;

QByteArray encodeMessage(const QList<Record>& records);

// Reads one message from the start of what it is fed, piece by piece as it
// arrives, in time linear in the message: each record is taken once it is
// whole and never read again. Incomplete while more bytes could still
// complete it; Malformed (with `problem`) when they never can, a message
// larger than kMaxMessageBytes among them; Complete once the end line is in
// (bytes after it are not read).
class MessageReader {
public:
    Decode feed(const QByteArray& piece, QString* problem = nullptr);
    const QList<Record>& records() const { return records_; }
    // The bytes the message took, once Complete.
    qsizetype used() const { return consumed_ + pos_; }

private:
    Decode parse(QString* problem);
    QByteArray buf_;        // the message's bytes from consumed_ on
    qsizetype consumed_ = 0; // bytes of the message already taken out of buf_
    qsizetype pos_ = 0;      // where the next record begins in buf_
    bool header_ = false;
    Decode state_ = Decode::Incomplete;
    QString problem_;
    QList<Record> records_;
};

// Reads one message from the start of `bytes` (a MessageReader fed once).
// On Complete, `used` is the number of bytes the message took.
Decode decodeMessage(const QByteArray& bytes, QList<Record>* records, qsizetype* used = nullptr,
                     QString* problem = nullptr);

struct CallRequest {
    QString className;
    QString member;
    QStringList args;

    QByteArray encode() const;
    // Complete only when the message holds exactly one class and one member.
    static Decode decode(const QByteArray& bytes, CallRequest* out, QString* problem = nullptr);
    // The call a whole message's records hold: Complete or Malformed.
    static Decode fromRecords(const QList<Record>& records, CallRequest* out, QString* problem = nullptr);
};

struct CallReply {
    bool isError = false;
    bool value = false;     // the Boolean answer, when not an error
    long number = 0;        // the error, when isError
    QString source;
    QString description;

    static CallReply ofValue(bool v);
    static CallReply ofError(long number, const QString& source, const QString& description);

    QByteArray encode() const;
    // Looks for the answer anywhere in `bytes` (a stray line a library wrote
    // to standard output before it does no harm).
    static Decode decode(const QByteArray& bytes, CallReply* out, QString* problem = nullptr);
};

// Finds the answer in a plug-in's standard output while it arrives, piece
// by piece, in time linear in the output: what comes before the answer's
// header (at the start of the output or of a line) is looked at once and
// not kept.
class ReplyReader {
public:
    // Takes the next piece of output. Complete once the answer is whole
    // (then `out` holds it); Malformed once it never can be.
    Decode feed(const QByteArray& piece, CallReply* out, QString* problem = nullptr);

private:
    QByteArray pending_;     // before the header is found, what may still start it
    bool found_ = false;
    bool lineStart_ = true;  // pending_ begins at the start of the output or of a line
    MessageReader message_;  // the answer, from its header on
    // The answer, once the message is whole (`read` Complete): Complete or
    // Malformed; else `read` as it is.
    Decode fromRecordsOnce(Decode read, CallReply* out, QString* problem);
    Decode fromRecords(const QList<Record>& records, CallReply* out, QString* problem);
};

} // namespace lh::automation
