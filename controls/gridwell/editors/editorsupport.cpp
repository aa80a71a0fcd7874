#include "controls/gridwell/editors/editorsupport.h"

#include "controls/gridwell/gridwelllib.h"
#include "platform/runtime/convert.h"
#include "platform/ui/prompter.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QRegularExpression>

namespace gw::editors {

int wholeNumber(const QString& text)
{
    return lh::CLng(lh::Val(text));
}

QString chooseFile(const QString& fileName, const QString& initDir, const QString& title,
                   const QString& filter)
{
    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" -> Qt's "Text Files (*.txt)" ...
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        desc.remove(trailingGroup);
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(desc.trimmed(), patterns.join(u' '));
    }
    lh::FileDialogRequest req;
    req.kind = lh::FileDialogKind::Open;
    req.title = title;
    req.initialDir = initDir;
    req.fileName = fileName;
    req.filters = filters;
    const lh::FileDialogAnswer a = lh::prompter().fileDialog(req);
    return a.accepted && !a.files.isEmpty() ? a.files.first() : QString();
}

void reportError(const QString& location)
{
    gw::reportError(location);
}

BrowseButtonWatcher::BrowseButtonWatcher(QAbstractButton* button, std::function<void()> open,
                                         std::function<void()> gotFocus)
    : QObject(button), button_(button), open_(std::move(open)), gotFocus_(std::move(gotFocus))
{
    button->installEventFilter(this);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { open_(); });
}

bool BrowseButtonWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_ || event->type() != QEvent::FocusIn)
        return false;
    switch (static_cast<QFocusEvent*>(event)->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // the window came back (the dialog closed): nothing opens
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        open_();
        gotFocus_();
        break;
    default:
        // By the mouse the click that follows opens the dialog: not inside
        // the press, which would leave the button held down behind it.
        gotFocus_();
        break;
    }
    return false;
}

} // namespace gw::editors
