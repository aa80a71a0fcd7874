#include "controls/gridwell/editors/editorsupport.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace gw::editors {

namespace {

// Length of the number at the start of s from position i (0 when none).
int numberLength(const QString& s, int i)
{
    const int start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < s.size() && s[i].isDigit()) {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit()) {
            ++i;
            digits = true;
        }
    }
    return digits ? i - start : 0;
}

int skipBlanks(const QString& s)
{
    int i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    return i;
}

} // namespace

double leadingNumber(const QString& text)
{
    const int i = skipBlanks(text);
    const int n = numberLength(text, i);
    if (n == 0)
        return 0;
    QString num = text.mid(i, n);
    if (num.endsWith(u'.'))
        num.chop(1);
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok ? v : 0;
}

bool startsWithNumber(const QString& text)
{
    return numberLength(text, skipBlanks(text)) > 0;
}

int roundHalfEven(double v)
{
    const double r = std::nearbyint(v); // the default rounding mode: halves to even
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

QString compactPath(const QString& path, const QFontMetrics& fm, int widthPx)
{
    if (path.isEmpty())
        return QString();
    auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= widthPx; };
    if (fits(path))
        return path;
    const QString ellipsis = QStringLiteral("...");
    const int sep = path.lastIndexOf(u'/');
    const QString name = sep >= 0 ? path.mid(sep + 1) : path;
    if (sep >= 0) {
        // Keep as much of the folder part's start as fits, then the last part.
        const QString folder = path.left(sep);
        for (int k = folder.size() - 1; k >= 0; --k) {
            const QString cand = folder.left(k) + ellipsis + u'/' + name;
            if (fits(cand))
                return cand;
        }
    }
    // Not even the last part fits: cut it and end in the ellipsis.
    for (int k = name.size() - 1; k > 0; --k) {
        const QString cand = name.left(k) + ellipsis;
        if (fits(cand))
            return cand;
    }
    return ellipsis;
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

QString browseForFolder(QWidget* /*owner*/, const QString& title, const QString& startPath)
{
    return lh::prompter().folder(title, startPath);
}

void reportError(const QString& location)
{
    long number = 0;
    QString source;
    QString description;
    try {
        throw;
    } catch (const lh::Error& e) {
        number = e.number();
        source = e.source();
        description = e.description();
    } catch (const std::exception& e) {
        number = 5;
        description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        number = 5;
        description = QStringLiteral("Unexpected error");
    }
    try {
        const QString entry =
            QStringLiteral("Error #\t\t%1\r\nDescription:\t%2\r\nSource:\t\t%3\r\n\r\nLocation:\t\t%4\r\nTimeStamp:\t%5")
                .arg(number)
                .arg(description, source, location,
                     lh::appClock().now().toString(QStringLiteral("M/d/yyyy h:mm:ss AP")));
        lh::MsgBox(entry, lh::vbOKOnly | lh::vbInformation, QStringLiteral("[] Program Error"));
    } catch (...) {
    }
}

BrowseButtonWatcher::BrowseButtonWatcher(QAbstractButton* button, std::function<void()> open,
                                         std::function<void()> gotFocus)
    : QObject(button), button_(button), open_(std::move(open)), gotFocus_(std::move(gotFocus))
{
    button->installEventFilter(this);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] {
        if (skipNextClick_) {
            skipNextClick_ = false;
            return;
        }
        open_();
    });
}

bool BrowseButtonWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != button_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)
            break; // the window came back (the dialog closed): nothing opens
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason) {
            focusOpened_ = r == Qt::MouseFocusReason;
            open_();
        }
        gotFocus_();
        break;
    }
    case QEvent::MouseButtonPress:
        skipNextClick_ = focusOpened_;
        focusOpened_ = false;
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            focusOpened_ = skipNextClick_ = false;
        break;
    }
    case QEvent::KeyPress:
        focusOpened_ = skipNextClick_ = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace gw::editors
