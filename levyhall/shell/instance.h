#pragma once
// One running instance per user: a lock file (lh::HeldFile) in a folder of
// the user's own, under a name of the user's own, held for the life of the
// process (released by the system when the process dies, so a crashed
// instance does not block the next start).
//
// The folder is the user's runtime folder ($XDG_RUNTIME_DIR) when it is the
// user's and nobody else may write it, else the per-user data folder (made
// the user's alone): never a folder others share, where anybody could put a
// file at the lock's name first. A file at the name that is not this
// user's own lock file (another user's, one that cannot be opened, a link)
// holds no instance of the user's: it is put aside and a new lock made.

#include "platform/runtime/heldfile.h"

#include <QString>

class SingleInstance {
public:
    // `folder`: where the lock lies (default: defaultFolder()).
    explicit SingleInstance(const QString& folder = QString(), const QString& name = QStringLiteral("Levyhall"));
    ~SingleInstance();
    // True when this object now holds the lock; false while another
    // process (or another SingleInstance) holds it.
    bool tryAcquire();
    QString lockPath() const { return path_; }

    // The folder the lock lies in by default (made when missing).
    static QString defaultFolder();

private:
    QString path_;
    lh::HeldFile lock_;
};
