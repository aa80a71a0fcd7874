#pragma once
// Runs a function once, after a widget's first paint event has been
// handled: what is to follow the window's appearance on the screen.
//
//   auto watch = lh::AfterFirstPaint(&window, [] { startTheBackup(); });
//
// Deleting the returned watch before the paint cancels the call. Header
// only (Qt Widgets), so a program of the benchmarks that links nothing of
// Levyhall takes it too.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace lh {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> then) : widget_(widget), then_(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == widget_ && e->type() == QEvent::Paint && then_) {
            widget_->removeEventFilter(this);
            // Once the paint event has been handled.
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> then = std::move(then_);
                then_ = nullptr;
                then();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<QWidget> widget_;
    std::function<void()> then_;
};

inline std::unique_ptr<FirstPaintWatch> AfterFirstPaint(QWidget* widget, std::function<void()> then)
{
    return std::make_unique<FirstPaintWatch>(widget, std::move(then));
}

} // namespace lh
