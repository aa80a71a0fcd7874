#include "levyhall/navigation/konlastviewed.h"

#include "levyhall/shell/rules/storedsettings.h"
#include "platform/runtime/error.h"
#include "platform/settings/settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

struct Noted {
    QString section, id;
    // The store the record was noted for: a program has one, a test may
    // point the store at a folder of its own and go.
    QString root = lh::settingsRoot();
};

// The records noted and not yet written, and the timer that writes them;
// one for the program, a child of the application, which writes what is
// left as the program ends.
class Store : public QObject {
public:
    explicit Store(QCoreApplication* app) : QObject(app)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(KonLastViewed::kWriteDelayMs);
        connect(&timer_, &QTimer::timeout, this, [this] { writeAll(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { writeAll(); });
    }
    ~Store() override { writeAll(); }

    static Store* instance()
    {
        static QPointer<Store> store;
        if (!store)
            if (QCoreApplication* app = QCoreApplication::instance())
                store = new Store(app);
        return store;
    }

    void note(Noted n)
    {
        noted_.insert(key(n.section), std::move(n));
        if (!timer_.isActive())
            timer_.start();
    }
    const Noted* find(const QString& section) const
    {
        const auto it = noted_.constFind(key(section));
        return it == noted_.constEnd() ? nullptr : &*it;
    }
    void write(const QString& section)
    {
        const auto it = noted_.constFind(key(section));
        if (it == noted_.constEnd())
            return;
        const Noted n = *it;
        noted_.erase(it);
        save(n);
        if (noted_.isEmpty())
            timer_.stop();
    }
    void writeAll()
    {
        timer_.stop();
        const QHash<QString, Noted> all = std::exchange(noted_, {});
        for (const Noted& n : all)
            save(n);
    }

    // Only the place is lost when the store cannot be written: the move
    // it follows has been made and stays made.
    static void save(const Noted& n)
    {
        if (n.root != lh::settingsRoot())
            return; // that store is gone: none other takes its place
        try {
            lh::SaveSetting(lh::stored::Program, lh::stored::LastViewedID.of(n.section), n.id);
        } catch (const lh::Error&) {
        } catch (const std::exception&) {
        }
    }

private:
    // The store compares sections without regard to case.
    static QString key(const QString& section) { return section.toCaseFolded(); }
    QHash<QString, Noted> noted_;
    QTimer timer_;
};

} // namespace

namespace KonLastViewed {

void Note(const QString& section, const QString& id)
{
    if (Store* s = Store::instance())
        s->note({section, id});
    else
        Store::save({section, id});
}

QString Read(const QString& section)
{
    if (Store* s = Store::instance())
        if (const Noted* n = s->find(section))
            return n->id;
    return lh::GetSetting(lh::stored::Program, lh::stored::LastViewedID.of(section));
}

void Flush(const QString& section)
{
    if (Store* s = Store::instance())
        s->write(section);
}

void FlushAll()
{
    if (Store* s = Store::instance())
        s->writeAll();
}

bool Pending(const QString& section)
{
    Store* s = Store::instance();
    return s && s->find(section);
}

} // namespace KonLastViewed
