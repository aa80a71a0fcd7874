#pragma once
// What a widget and the widgets inside it paint, in order, for tests that
// check what a step leaves to paint:
//
//   lh::test::PaintLog log(grid);     // the widget and its children now
//   ...; log.clear(); lh::test::RunQueued();
//   EXPECT_EQ(log.text(), "");       // "ClassName objectName, ..." otherwise

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace lh::test {

class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    std::string text() const { return painted_.join(QStringLiteral(", ")).toStdString(); }
    void clear() { painted_.clear(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted_.append(QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName());
        return false;
    }

private:
    QStringList painted_;
};

// Runs what is left queued: posted events and the event loop, a few times
// over (a queued call may queue another).
inline void RunQueued()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace lh::test
