/*
 * Keeps a process-wide registry of screens keyed by lowercased name, each with a factory, an
 * optional work check and at most one live window. Instance builds that window through the factory
 * on first request and reuses it while it exists; the QPointer clears itself when the window is
 * destroyed elsewhere, so the next request builds a fresh one. Register, Unregister and
 * DropInstances delete any live window before replacing or forgetting it. ShowModal runs a dialog
 * with exec and any other widget as an application-modal window inside a local event loop that a
 * HideWatcher ends. A separate static pointer holds the report engine given to SetReportEngine and
 * returned by CR1.
 */
#include "levyhall/shell/screenregistry.h"

#include "platform/ui/prompter.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace Screens {

namespace {
struct Entry {
    QString name;
    Factory factory;
    WorkCheck check;
    QPointer<QWidget> instance;
};

QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}

// Keys are lowercased so lookups ignore case, while the entry keeps the name as registered for
// Names to list.
QString keyOf(const QString& name) { return name.toLower(); }

// Ends a local event loop when the watched window is hidden or destroyed.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop* loop) : loop_(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy)
            loop_->quit();
        // The event is only observed, never swallowed, so the window still handles its own hide or
        // destroy.
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop* loop_;
};
} // namespace

void Register(const QString& formName, Factory factory, WorkCheck check)
{
    Entry& e = registry()[keyOf(formName)];
    // Registering again under a known name deletes the old window, so the next Instance call
    // builds one with the new factory.
    delete e.instance.data();
    e.instance = nullptr;
    e.name = formName;
    e.factory = std::move(factory);
    e.check = std::move(check);
}

std::optional<bool> HasWork(const QString& formName, lh::db::Connection& db)
{
    auto it = registry().constFind(keyOf(formName));
    if (it == registry().constEnd() || !it->check)
        return std::nullopt;
    // The check is copied out first because a Register call made inside it can rehash the registry
    // and invalidate the iterator.
    const WorkCheck check = it->check; // the check may register screens itself
    return check(db);
}

void Unregister(const QString& formName)
{
    auto it = registry().find(keyOf(formName));
    if (it == registry().end())
        return;
    delete it->instance.data();
    registry().erase(it);
}

bool IsRegistered(const QString& formName)
{
    auto it = registry().constFind(keyOf(formName));
    return it != registry().constEnd() && it->factory;
}

QStringList Names()
{
    QStringList out;
    for (const Entry& e : registry())
        if (e.factory)
            out << e.name;
    out.sort(Qt::CaseInsensitive);
    return out;
}

QWidget* Instance(const QString& formName)
{
    auto it = registry().find(keyOf(formName));
    if (it == registry().end() || !it->factory)
        return nullptr;
    if (!it->instance) {
        it->instance = it->factory();
        // The registered name becomes the object name only when the factory left it empty.
        if (it->instance && it->instance->objectName().isEmpty())
            it->instance->setObjectName(formName);
    }
    return it->instance;
}

void ShowModal(QWidget* window)
{
    if (!window)
        return;
    if (auto* dlg = qobject_cast<QDialog*>(window)) {
        dlg->exec();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // A window that show left hidden gets no loop, since nothing would then end it.
    if (window->isVisible())
        loop.exec();
}

bool ShowModal(const QString& formName)
{
    QWidget* w = Instance(formName);
    if (!w) {
        lh::MsgBox(NotAvailableText(), lh::vbInformation);
        return false;
    }
    ShowModal(w);
    return true;
}

void DropInstances()
{
    for (Entry& e : registry()) {
        delete e.instance.data();
        e.instance = nullptr;
    }
}

} // namespace Screens

namespace {
ReportEngine*& engine()
{
    static ReportEngine* e = nullptr;
    return e;
}
} // namespace

ReportEngine* CR1() { return engine(); }
void SetReportEngine(ReportEngine* e) { engine() = e; }
