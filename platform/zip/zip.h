#pragma once
// ZIP archives over libzip: the backups and the e-mailed copy of the
// database.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lh::zip {

struct Entry {
    QString sourcePath;    // the file to store
    QString nameInArchive; // the name it gets in the archive (its file name when empty)
};

// Writes an archive holding the entries, replacing any archive of that name.
// The archive appears whole or not at all: libzip writes a temporary file
// beside it and renames it into place. Entries are deflated at zlib's
// default level (libzip by itself takes the slowest, best level). A
// non-empty `comment` becomes the archive's comment. Raises lh::Error on
// failure (a missing source file, an unwritable folder). `stopped`, when
// given, is asked as the entries are compressed: once it answers true the
// writing stops, no archive is left, and lh::Error 18 is raised.
void writeArchive(const QString& archivePath, const QList<Entry>& entries, const QString& comment = QString(),
                  const std::function<bool()>& stopped = {});

// The archive's comment (empty when it has none). Raises lh::Error when the
// file is not a readable archive.
QString archiveComment(const QString& archivePath);
// The same, read through an open descriptor of the file (which stays
// open), never by a name: the file checked is the file read. Raises
// lh::Error when it is not a regular file or not a readable archive.
QString archiveComment(int fd);

// The names stored in an archive, in order. Raises lh::Error when the file
// is not a readable archive.
QStringList entryNames(const QString& archivePath);

// The compression component as the callers drive it: set ZIPFile (the
// archive), ItemList (files in double quotes, separated by blanks), then
// setActionDZ(4) writes the archive before it returns.
class ZipComponent {
public:
    QString ZIPFile;
    QString ItemList;
    QString Comment; // the archive's comment, when not empty
    std::function<bool()> Stopped; // when set: the writing stops once it answers true (writeArchive)
    void setActionDZ(int action);

    // The file paths ItemList names: double-quoted paths, or blank-separated
    // words outside quotes.
    static QStringList parseItemList(const QString& list);
};

} // namespace lh::zip
