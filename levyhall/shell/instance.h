#pragma once
// One running instance per user: a lock file in the user's runtime folder,
// held for the life of the process (released by the system when the
// process dies, so a crashed instance does not block the next start).

#include <QString>
#include <memory>

class QLockFile;

class SingleInstance {
public:
    // `folder`: where the lock lies (default: the per-user runtime folder).
    explicit SingleInstance(const QString& folder = QString(), const QString& name = QStringLiteral("Levyhall"));
    ~SingleInstance();
    // True when this object now holds the lock; false while another
    // process (or another SingleInstance) holds it.
    bool tryAcquire();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
