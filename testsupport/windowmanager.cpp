#include "testsupport/windowmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace lh::test {

namespace {
const QEvent::Type kDeliver = QEvent::Type(QEvent::User + 731);

// Windows a window manager stacks and activates: not menus, drop-down
// lists or tooltips.
bool managed(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType t = w->windowType();
    return t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop;
}
} // namespace

WindowManager::WindowManager() { QCoreApplication::instance()->installEventFilter(this); }

WindowManager::WindowManager(ScriptedPrompter& prompts) : WindowManager()
{
    prompts_ = &prompts;
    prompts.afterAnswer = [this](const Asked&) { schedule(topWindow()); };
}

WindowManager::~WindowManager()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (prompts_)
        prompts_->afterAnswer = nullptr;
}

void WindowManager::activate(QWidget* window)
{
    raise(window);
    schedule(window);
}

int WindowManager::settle(int maxActivations)
{
    const qsizetype start = delivered_.size();
    QElapsedTimer guard;
    guard.start();
    while (!pending_.isEmpty() && delivered_.size() - start < maxActivations && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pending_.isEmpty()) {
        // Stopped by the limit: what is still pending is dropped.
        pending_.clear();
        QCoreApplication::removePostedEvents(this, kDeliver);
    }
    return int(delivered_.size() - start);
}

int WindowManager::activations(const QWidget* window) const
{
    if (!window)
        return int(delivered_.size());
    int n = 0;
    for (const auto& w : delivered_)
        if (w == window)
            ++n;
    return n;
}

QWidget* WindowManager::topWindow() const
{
    for (auto it = stack_.crbegin(); it != stack_.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

void WindowManager::raise(QWidget* w)
{
    if (!w)
        return;
    stack_.removeAll(w);
    stack_.removeAll(nullptr);
    stack_.append(w);
}

void WindowManager::schedule(QWidget* w)
{
    if (!w || !w->isVisible())
        return;
    pending_.append(w);
    QCoreApplication::postEvent(this, new QEvent(kDeliver));
}

void WindowManager::customEvent(QEvent* event)
{
    if (event->type() != kDeliver || pending_.isEmpty())
        return;
    QPointer<QWidget> w = pending_.takeFirst();
    // Stale when the window went, or when another window opened over it
    // meanwhile (that one has the activation now).
    if (!w || !w->isVisible() || topWindow() != w)
        return;
    delivered_.append(w);
    QEvent activate(QEvent::WindowActivate);
    const QEvent* outer = synthetic_;
    synthetic_ = &activate;
    QCoreApplication::sendEvent(w, &activate);
    synthetic_ = outer;
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (managed(watched))
            raise(static_cast<QWidget*>(watched));
        break;
    case QEvent::WindowActivate:
        // The window system activated it itself (offscreen does so after a
        // modal dialog): no second activation of ours follows.
        if (event != synthetic_ && managed(watched)) {
            auto* w = static_cast<QWidget*>(watched);
            raise(w);
            pending_.removeAll(w);
        }
        break;
    case QEvent::Hide:
        if (managed(watched)) {
            auto* w = static_cast<QWidget*>(watched);
            // It was on top when no visible window stands above it.
            bool wasTop = false;
            for (auto it = stack_.crbegin(); it != stack_.crend(); ++it) {
                if (*it == w) {
                    wasTop = true;
                    break;
                }
                if (*it && (*it)->isVisible())
                    break;
            }
            stack_.removeAll(w);
            if (wasTop)
                schedule(topWindow());
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lh::test
