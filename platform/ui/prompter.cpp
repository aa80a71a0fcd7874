/*
 * Chooses the prompter that every question goes through and gives Prompter the steps all its
 * questions share. prompter() returns the one from setPrompter, else the one from
 * setDesktopPrompter, else one that writes to standard error. Each public question counts itself,
 * throws when a database transaction is open, fills in a missing title where it takes one, then
 * calls the virtual show method a concrete prompter overrides.
 */
#include "platform/ui/prompter.h"

#include "platform/runtime/error.h"
#include "platform/runtime/transactionprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace lh {

QList<int> buttonsOf(int style)
{
    // The low four bits choose the button set; any other value there gives OK alone.
    switch (style & 0x0F) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int defaultButtonOf(int style)
{
    const QList<int> buttons = buttonsOf(style);
    int index = 0;
    // Button 3 is tested first, so with both flags set the third wins; an index past the list
    // falls back to the first button, so vbDefaultButton2 on OK alone gives vbOK.
    if (style & vbDefaultButton3)
        index = 2;
    else if (style & vbDefaultButton2)
        index = 1;
    return buttons.value(index, buttons.first());
}

int cancelButtonOf(int style)
{
    const QList<int> buttons = buttonsOf(style);
    if (buttons.contains(vbCancel))
        return vbCancel;
    if (buttons.size() == 1)
        return buttons.first();
    if (buttons.contains(vbNo) && !buttons.contains(vbCancel))
        return vbNo;
    return vbAbort; // Abort/Retry/Ignore: closing the box is Abort
}

namespace {
Prompter* g_prompter = nullptr;
QString g_title;
quint64 g_questions = 0;
} // namespace

quint64 questionCount() { return g_questions; }

namespace {

// Without a desktop: the question goes to standard error and gets the
// default answer.
class StandardErrorPrompter : public Prompter {
protected:
    int showMessage(const MessageRequest& request) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        // Answers as if the default button were pressed, so vbYesNo with vbDefaultButton2 gets
        // vbNo.
        return defaultButtonOf(request.style);
    }
    std::optional<QString> showInput(const InputRequest& request) override
    {
        std::fprintf(stderr, "%s: %s (no answer)\n", qPrintable(request.title), qPrintable(request.prompt));
        return std::nullopt;
    }
    FileDialogAnswer showFileDialog(const FileDialogRequest& request) override
    {
        std::fprintf(stderr, "%s (no file chosen)\n", qPrintable(request.title));
        return {};
    }
};

Prompter* g_desktop = nullptr;

} // namespace

Prompter& prompter()
{
    if (g_prompter)
        return *g_prompter;
    if (g_desktop)
        return *g_desktop;
    // Built on first use, when neither prompter is set.
    static StandardErrorPrompter standardError;
    return standardError;
}

// Only the pointer is kept; passing nullptr drops back to the desktop prompter, or to standard
// error.
void setPrompter(Prompter* p) { g_prompter = p; }
void setDesktopPrompter(Prompter* p) { g_desktop = p; }

// These defaults give an invalid QVariant, for prompters that show neither box.
QVariant Prompter::showColor(const QVariant&, const QString&) { return {}; }
QVariant Prompter::showFont(const QVariant&, const QString&) { return {}; }

QString defaultTitle()
{
    // Only a null title falls back; a title set to an empty string is returned as it is.
    if (!g_title.isNull())
        return g_title;
    return QCoreApplication::applicationName();
}

void setDefaultTitle(const QString& title) { g_title = title; }

void Prompter::beginQuestion(const QString& kind, const QString& text)
{
    // Counted before the check, so a refused question still counts.
    ++g_questions;
    if (transactionOpen())
        refuseInTransaction(kind, text);
}

void Prompter::refuseInTransaction(const QString& kind, const QString& text)
{
    // The throw leaves the question unshown; the caller gets an lh::Error instead of an answer.
    throw Error(5, QStringLiteral("Prompter"),
                QStringLiteral("A question was asked while a database transaction was open, so it was not shown (%1: %2).")
                    .arg(kind, text));
}

int Prompter::msgBox(const QString& text, int style, const QString& title)
{
    beginQuestion(QStringLiteral("msgbox"), text);
    MessageRequest r;
    r.text = text;
    r.style = style;
    r.title = title.isEmpty() ? defaultTitle() : title;
    return showMessage(r);
}

int Prompter::waitBox(const WaitRequest& request, const std::function<bool()>& again)
{
    if (request.keepsItsPlace)
        ++g_questions; // the transaction held is the wait's own place in the queue
    else
        beginQuestion(QStringLiteral("wait"), request.text);
    // A copy, so the caller's request keeps its empty title.
    WaitRequest r = request;
    if (r.title.isEmpty())
        r.title = defaultTitle();
    return showWait(r, again);
}

int Prompter::showWait(const WaitRequest& request, const std::function<bool()>& again)
{
    QElapsedTimer waited;
    waited.start();
    // Sleeps before each check, at least 1 ms so a zero interval cannot spin; with forMs 1000 and
    // everyMs 250 about four checks run, and a forMs of zero or less returns vbIgnore without
    // calling again.
    while (waited.elapsed() < request.forMs) {
        QThread::msleep(ulong(std::max(1, request.everyMs)));
        if (again())
            return vbOK;
    }
    return vbIgnore;
}

std::optional<QString> Prompter::inputBox(const QString& prompt, const QString& title,
                                          const QString& defaultText)
{
    beginQuestion(QStringLiteral("input"), prompt);
    InputRequest r{prompt, title.isEmpty() ? defaultTitle() : title, defaultText};
    return showInput(r);
}

FileDialogAnswer Prompter::fileDialog(const FileDialogRequest& request)
{
    // The title is passed on as given; no default title is filled in here.
    beginQuestion(QStringLiteral("file"), request.title);
    return showFileDialog(request);
}

QString Prompter::openFileName(const QString& title, const QString& dir, const QStringList& filters)
{
    FileDialogRequest r;
    r.kind = FileDialogKind::Open;
    r.title = title;
    r.initialDir = dir;
    r.filters = filters;
    const FileDialogAnswer a = fileDialog(r);
    // The first file of an accepted answer; an empty string when cancelled or when the answer
    // lists no file.
    return a.accepted ? a.files.value(0) : QString();
}

QString Prompter::saveFileName(const QString& title, const QString& dir, const QStringList& filters)
{
    FileDialogRequest r;
    r.kind = FileDialogKind::Save;
    r.title = title;
    r.initialDir = dir;
    r.filters = filters;
    const FileDialogAnswer a = fileDialog(r);
    return a.accepted ? a.files.value(0) : QString();
}

QString Prompter::folder(const QString& title, const QString& dir)
{
    FileDialogRequest r;
    // A folder request carries no filters.
    r.kind = FileDialogKind::Folder;
    r.title = title;
    r.initialDir = dir;
    const FileDialogAnswer a = fileDialog(r);
    return a.accepted ? a.files.value(0) : QString();
}

} // namespace lh
