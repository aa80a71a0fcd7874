// tv_logwriter FOLDER COUNT TAG
// Reports COUNT errors through DisplayError with the error log in FOLDER,
// answering every box itself: a second process for the error-log tests.
#include "toolvane/brennafunctions.h"
#include "platform/ui/prompter.h"

#include <QCoreApplication>

namespace {
class SilentPrompter : public lh::Prompter {
protected:
    int showMessage(const lh::MessageRequest&) override { return lh::vbOK; }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override { return {}; }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    SilentPrompter prompter;
    lh::setPrompter(&prompter);
    BrennaFunctions bf;
    bf.setAppPath(a[1]);
    const int count = a[2].toInt();
    for (int i = 1; i <= count; ++i)
        bf.DisplayError(1000 + i, a[3] + QStringLiteral(" %1").arg(i), QStringLiteral("tv_logwriter"),
                        QStringLiteral("Sub 'Main' of Module 'Helper'"));
    lh::setPrompter(nullptr);
    return 0;
}
