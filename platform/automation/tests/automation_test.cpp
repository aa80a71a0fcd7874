// The two halves of a plug-in call that need no plug-in program: which
// class names a caller may create, and the protocol's reading of a call and
// of an answer wherever the stream is cut. (Calls through real processes
// are tested with the probe plug-in beside the plug-in side, in
// plugins/common/tests.)

#include "platform/automation/automation.h"
#include "platform/automation/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace lh::automation;

TEST(ClassName, OnlyProgramDotClassIsAccepted)
{
    for (const char* good : {"Shirefile.Import", "Probe.PF", "a_1.B_2", "X.y"})
        EXPECT_TRUE(isValidClassName(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "Shirefile", "Shirefile.", ".Import", "Shirefile.Import.X", "1x.Import",
                            "x.1Import", "_x.Import", "a/b.Import", "../probe.Import", "..\\probe.Import",
                            "probe/../probe.Import", "Shire file.Import", "Probe.Import\n", "Probe.Import ",
                            "Prob\xc3\xa9.Import", "Probe.Import;rm"})
        EXPECT_FALSE(isValidClassName(QString::fromUtf8(bad))) << bad;
}

TEST(Protocol, DecoderRejectsDamagedStreamsAndWaitsForPartialOnes)
{
    CallRequest req{QStringLiteral("A.B"), QStringLiteral("M"), {QStringLiteral("x\ny")}};
    const QByteArray bytes = req.encode();
    CallRequest out;
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(CallRequest::decode(bytes.left(n), &out), Decode::Incomplete) << n;
    ASSERT_EQ(CallRequest::decode(bytes, &out), Decode::Complete);
    EXPECT_EQ(out.args, req.args);

    for (const QByteArray& bad : {QByteArray("HELLO\n"), QByteArray("LHAUTO/1\nC 99999999999999999999999\n"),
                                  QByteArray("LHAUTO/1\nC -1\n\n"), QByteArray("LHAUTO/1\nC 1\nAB\nE\n"),
                                  QByteArray("LHAUTO/1\nA 1\nx\nE\n") /* no class or member */})
        EXPECT_EQ(CallRequest::decode(bad, &out), Decode::Malformed) << bad.constData();
}

TEST(Protocol, TheAnswerIsFoundWhereverTheOutputIsCutAndStrayOutputIsNotKept)
{
    const QByteArray answer = CallReply::ofError(3021, QStringLiteral("Probe"), QStringLiteral("No current record.")).encode();
    struct Case {
        const char* what;
        QByteArray before;
    };
    const Case cases[] = {
        {"nothing before", QByteArray()},
        {"a stray line", QByteArray("loading plug-in\n")},
        {"a header not at a line start", QByteArray("say LHAUTO/1\nhello\n")},
        {"a broken header on a line of its own", QByteArray("LHAUTO/\n")},
        {"a megabyte without a line break", QByteArray(1 << 20, 'y') + '\n'},
    };
    for (const Case& c : cases) {
        const QByteArray output = c.before + answer + QByteArray("trailing\n");
        // every cut of the output in two, and pieces of every small size
        for (qsizetype cut = 0; cut <= output.size(); cut += std::max<qsizetype>(1, output.size() / 997)) {
            ReplyReader reader;
            CallReply reply;
            ASSERT_NE(reader.feed(output.left(cut), &reply), Decode::Malformed) << c.what << cut;
            ASSERT_EQ(reader.feed(output.mid(cut), &reply), Decode::Complete) << c.what << cut;
            EXPECT_TRUE(reply.isError);
            EXPECT_EQ(reply.number, 3021);
            EXPECT_EQ(reply.description, QStringLiteral("No current record."));
        }
        for (qsizetype piece : {1, 3, 8, 4096}) {
            ReplyReader reader;
            CallReply reply;
            Decode d = Decode::Incomplete;
            for (qsizetype at = 0; at < output.size() && d == Decode::Incomplete; at += piece)
                d = reader.feed(output.mid(at, piece), &reply);
            EXPECT_EQ(d, Decode::Complete) << c.what << " in pieces of " << piece;
            EXPECT_EQ(reply.number, 3021);
        }
    }
    // Output with no answer at all stays incomplete, however long
    ReplyReader reader;
    CallReply reply;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(reader.feed(QByteArray(64 * 1024, 'z') + "\nLHAUTO", &reply), Decode::Incomplete);
    EXPECT_EQ(reader.feed(QByteArray("/1\nR 4\nTrue\nE\n"), &reply), Decode::Complete);
    EXPECT_TRUE(reply.value);
}

namespace {

// The processor time this thread has used, in seconds.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A call of `records` arguments fed as a pipe hands it over, 4 KiB at a
// time; the least processor time of three readings.
double secondsToRead(int records)
{
    CallRequest req{QStringLiteral("Probe.PF"), QStringLiteral("Method1"), {}};
    for (int i = 0; i < records; ++i)
        req.args << QStringLiteral("record %1 of a long request, with a line break\nin it").arg(i);
    const QByteArray bytes = req.encode();
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        MessageReader reader;
        const double start = threadSeconds();
        Decode d = Decode::Incomplete;
        for (qsizetype at = 0; at < bytes.size() && d == Decode::Incomplete; at += 4096)
            d = reader.feed(bytes.mid(at, 4096));
        best = std::min(best, threadSeconds() - start);
        CallRequest out;
        EXPECT_EQ(d, Decode::Complete);
        EXPECT_EQ(CallRequest::fromRecords(reader.records(), &out), Decode::Complete);
        EXPECT_EQ(out.args, req.args);
    }
    return best;
}

} // namespace

// A call (or an answer) of many records is read in time linear in its
// size: eight times the records take about eight times the processor time,
// not sixty-four (each piece read once, never the whole message again).
TEST(Protocol, AMessageOfManyRecordsIsReadInLinearTime)
{
    const double small = secondsToRead(8000);
    const double large = secondsToRead(64000);
    EXPECT_LT(large, 24 * std::max(small, 1e-4)) << "8,000 records: " << small << " s, 64,000: " << large << " s";
}

// Each bound of a message at its exact edge: a message of exactly the
// bytes bound, or of exactly the records bound, is read whole; one byte or
// one record more is refused naming the bound, in a call and in an answer.
TEST(Protocol, EachBoundHoldsAtItsExactEdge)
{
    const QByteArray head = QByteArray(kMagic) + "C 4\nA.PF\nM 7\nMethod1\n";
    // A call of `total` bytes: one argument fills it to its end line.
    auto ofBytes = [&](qsizetype total) {
        for (qsizetype len = total;; --len) {
            const QByteArray lead = "A " + QByteArray::number(len) + "\n";
            if (head.size() + lead.size() + len + 1 + 2 == total)
                return head + lead + QByteArray(len, 'x') + "\nE\n";
        }
    };
    // A call of `count` records: class, member and empty arguments.
    auto ofRecords = [&](qsizetype count) {
        QByteArray m = head;
        for (qsizetype i = 2; i < count; ++i)
            m += "A 0\n\n";
        return m + "E\n";
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"exactly the bytes bound", ofBytes(kMaxMessageBytes), ""},
        {"one byte more", ofBytes(kMaxMessageBytes + 1), "larger than 64 MB"},
        {"exactly the records bound", ofRecords(kMaxMessageRecords), ""},
        {"one record more", ofRecords(kMaxMessageRecords + 1), "more than 65536 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool refused = *c.refusal != 0;
        for (const qsizetype piece : {c.bytes.size(), qsizetype(1) << 20}) {
            MessageReader reader;
            QString problem;
            Decode d = Decode::Incomplete;
            for (qsizetype at = 0; at < c.bytes.size() && d == Decode::Incomplete; at += piece)
                d = reader.feed(c.bytes.mid(at, piece), &problem);
            EXPECT_EQ(d, refused ? Decode::Malformed : Decode::Complete) << problem.toStdString();
            if (refused) {
                EXPECT_TRUE(problem.contains(QString::fromLatin1(c.refusal))) << problem.toStdString();
            } else {
                EXPECT_EQ(reader.used(), c.bytes.size());
            }
        }
    }
}

// A message is refused as soon as it outgrows the bound, before any more of
// it is read or kept.
TEST(Protocol, AMessageLargerThanTheBoundIsRefusedAtOnce)
{
    const QByteArray header = QByteArray(kMagic) + "C 4\nA.PF\nM 7\nMethod1\n";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a record longer than the bound", header + "A " + QByteArray::number(kMaxMessageBytes) + "\n"},
        {"records that add up past it",
         header + "A " + QByteArray::number(kMaxMessageBytes / 2) + "\n" + QByteArray(kMaxMessageBytes / 2, 'x') + "\nA " +
             QByteArray::number(kMaxMessageBytes / 2) + "\n"},
    };
    for (const Case& c : cases) {
        MessageReader reader;
        QString problem;
        EXPECT_EQ(reader.feed(c.bytes, &problem), Decode::Malformed) << c.what;
        EXPECT_TRUE(problem.contains(QStringLiteral("larger than 64 MB"))) << c.what << ": " << problem.toStdString();
        // The same in an answer.
        ReplyReader replies;
        CallReply reply;
        EXPECT_EQ(replies.feed("stray\n" + c.bytes, &reply), Decode::Malformed) << c.what;
    }
}
