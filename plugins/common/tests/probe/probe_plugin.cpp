// probe: a plug-in program for the tests of both sides of a plug-in call.
// It serves Probe.Import.DoImport and Probe.PF.Method1/Method2, writes what
// it received to the file named by LH_PROBE_RECORD (JSON: argv, member,
// args) and answers as LH_PROBE_ANSWER says:
//   True | False          that answer
//   error:N:text          raise error N with that description
//   throw                 throw a plain C++ exception
//   noise                 print junk on standard output, then answer True
//   hang:MS               wait MS milliseconds, then answer True
//   silent                end at once without an answer (exit code 0)
//   exit:N                end at once with exit code N
//   crash                 abort
//   chatter:N             write N bytes on standard error and N on standard
//                         output while working, then answer True
//
// LH_PROBE_EARLY makes it misbehave around the entry instead:
//   exit                  end at once, before reading the call
//   answer                answer True without ever reading the call, then
//                         wait a moment before ending
//   partial               write half an answer and end
//   prelude:N             write N bytes on standard output before the entry
//                         takes it over, then run as usual
//   linger:MS             run as usual, then wait MS milliseconds before ending
//
// Probe.Standard.DoImport is the shared import entry (StandardDoImport)
// around a run that imports LH_PROBE_IMPORTED records ("error:N:text"
// raises instead). Message boxes are not shown: each is appended to
// <LH_PROBE_RECORD>.msg as a JSON line and answered with its default button.

#include "plugins/common/pluginentry.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void record(const QString& member, const QStringList& args)
{
    const QString path = qEnvironmentVariable("LH_PROBE_RECORD");
    if (path.isEmpty())
        return;
    QJsonObject o;
    o.insert("argv", QJsonArray::fromStringList(QCoreApplication::arguments().mid(1)));
    o.insert("member", member);
    o.insert("args", QJsonArray::fromStringList(args));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(o).toJson());
}

bool answer()
{
    const QString how = qEnvironmentVariable("LH_PROBE_ANSWER", QStringLiteral("True"));
    if (how == QLatin1String("True"))
        return true;
    if (how == QLatin1String("False"))
        return false;
    if (how.startsWith(QLatin1String("error:")))
        throw lh::Error(how.section(QLatin1Char(':'), 1, 1).toLong(), QStringLiteral("Probe"),
                        how.section(QLatin1Char(':'), 2));
    if (how == QLatin1String("throw"))
        throw std::runtime_error("probe failed on purpose");
    if (how == QLatin1String("noise")) {
        std::printf("LHAUTO/1\nnot an answer\n");
        std::fflush(stdout);
        return true;
    }
    if (how.startsWith(QLatin1String("hang:"))) {
        QThread::msleep(how.mid(5).toULong());
        return true;
    }
    if (how == QLatin1String("silent"))
        std::_Exit(0);
    if (how.startsWith(QLatin1String("exit:")))
        std::_Exit(how.mid(5).toInt());
    if (how == QLatin1String("crash"))
        std::abort();
    if (how.startsWith(QLatin1String("chatter:"))) {
        const QByteArray junk(how.mid(8).toLongLong(), 'x');
        std::fwrite(junk.constData(), 1, size_t(junk.size()), stderr);
        std::fwrite(junk.constData(), 1, size_t(junk.size()), stdout);
        std::fflush(stdout);
        return true;
    }
    throw lh::Error(5, QStringLiteral("Probe"), QStringLiteral("unknown LH_PROBE_ANSWER ") + how);
}

class RecordingPrompter : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest& r) override
    {
        QFile f(qEnvironmentVariable("LH_PROBE_RECORD") + QStringLiteral(".msg"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QJsonObject o{{QStringLiteral("text"), r.text},
                          {QStringLiteral("title"), r.title},
                          {QStringLiteral("style"), r.style}};
            f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
        return lh::defaultButtonOf(r.style);
    }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
};

long importRun(const QString& db, const QString& districts)
{
    record(QStringLiteral("Standard.DoImport"), {db, districts});
    const QString how = qEnvironmentVariable("LH_PROBE_IMPORTED", QStringLiteral("0"));
    if (how.startsWith(QLatin1String("error:")))
        throw lh::Error(how.section(QLatin1Char(':'), 1, 1).toLong(), QStringLiteral("Probe"),
                        how.section(QLatin1Char(':'), 2));
    return how.toLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RecordingPrompter prompter;
    lh::setPrompter(&prompter);
    lh::plugin::PluginEntry entry(QStringLiteral("Probe"));
    entry.addStandardImport(importRun, QStringLiteral("Standard"));
    entry.addImport([](const QString& db, const QString& districts) {
        record(QStringLiteral("DoImport"), {db, districts});
        return answer();
    });
    for (int m : {1, 2})
        entry.addMethod(m, [m](const QString& xml, const std::optional<QString>& site) {
            QStringList args{xml};
            if (site)
                args << *site;
            record(QStringLiteral("Method%1").arg(m), args);
            return answer();
        });

    const QString early = qEnvironmentVariable("LH_PROBE_EARLY");
    if (early == QLatin1String("exit"))
        std::_Exit(0);
    if (early == QLatin1String("answer") || early == QLatin1String("partial")) {
        QByteArray reply = lh::automation::CallReply::ofValue(true).encode();
        if (early == QLatin1String("partial"))
            reply.truncate(reply.size() / 2);
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        std::fflush(stdout);
        if (early == QLatin1String("answer"))
            QThread::msleep(300);
        std::_Exit(0);
    }
    if (early.startsWith(QLatin1String("prelude:"))) {
        const QByteArray junk(early.mid(8).toLongLong(), 'y');
        std::fwrite(junk.constData(), 1, size_t(junk.size()), stdout);
        std::fflush(stdout);
    }
    const int code = entry.exec();
    if (early.startsWith(QLatin1String("linger:")))
        QThread::msleep(early.mid(7).toULong());
    return code;
}
