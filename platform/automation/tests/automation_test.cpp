// The two halves of a plug-in call that need no plug-in program: which
// class names a caller may create, and the protocol's reading of a call and
// of an answer wherever the stream is cut. (Calls through real processes
// are tested with the probe plug-in beside the plug-in side, in
// plugins/common/tests.)

#include "platform/automation/automation.h"
#include "platform/automation/protocol.h"

#include <gtest/gtest.h>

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
