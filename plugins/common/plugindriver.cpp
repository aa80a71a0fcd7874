#include "plugins/common/plugindriver.h"

#include "platform/ui/prompter.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <deque>

namespace lh::plugin {

namespace {

class DriverPrompter : public lh::Prompter {
public:
    std::deque<int> answers;
    QString log;

protected:
    int showMessage(const lh::MessageRequest& request) override
    {
        QFile f(log);
        if (!log.isEmpty() && f.open(QIODevice::Append)) {
            QString text = request.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
            f.write((request.title + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
        }
        if (answers.empty())
            return lh::defaultButtonOf(request.style);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
    std::optional<QColor> showColor(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QFont> showFont(const QFont&, const QString&) override { return std::nullopt; }
};

} // namespace

void InstallTestDriver(QWidget& form)
{
    const QString path = qEnvironmentVariable("LH_PLUGIN_DRIVER");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject script = QJsonDocument::fromJson(f.readAll()).object();

    static DriverPrompter prompter; // lives as long as the process
    for (const QJsonValue& v : script.value(QStringLiteral("answers")).toArray())
        prompter.answers.push_back(v.toInt());
    prompter.log = script.value(QStringLiteral("log")).toString();
    lh::setPrompter(&prompter);

    QStringList clicks;
    for (const QJsonValue& v : script.value(QStringLiteral("click")).toArray())
        clicks << v.toString();
    QTimer::singleShot(0, &form, [&form, clicks] {
        for (const QString& name : clicks)
            if (auto* b = form.findChild<QAbstractButton*>(name))
                b->click();
        // Then the clerk closes what is still open.
        if (form.isVisible())
            form.close();
    });
}

} // namespace lh::plugin
