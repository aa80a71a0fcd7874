/*
 * Implements CommonDialog, which turns its fields into an lh::prompter() request and writes the
 * answer back into the same fields, and the BrennaFunctions file choosers built on it. Filter
 * holds pairs "description|patterns|..." that filterEntries splits and qtFilter rewrites as Qt
 * filter strings; FilterIndex is 1-based on the object and 0-based in the request. A multiple
 * selection comes back in Filename as one NUL-separated text, which ParseMultiFileName takes apart
 * again. Colour, font and folder choices go to the prompter directly.
 */
#include "toolvane/bf_dialogs.h"

#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QColorDialog>
#include <QFileInfo>

namespace tv {

namespace {

// Separator of multi-selection results and of the chosen Filter's description and pattern.
const QChar Nul(u'\0');

struct FilterEntry {
    QString description;
    QString pattern;
};

QList<FilterEntry> filterEntries(const QString& filter)
{
    QList<FilterEntry> out;
    if (filter.isEmpty())
        return out;
    const QStringList parts = filter.split(u'|');
    // Entries come in pairs; an odd last description gets an empty pattern, and an empty pair,
    // such as a trailing "|" makes, is skipped.
    for (int i = 0; i < parts.size(); i += 2) {
        FilterEntry e{parts.at(i).trimmed(), i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QString()};
        if (e.description.isEmpty() && e.pattern.isEmpty())
            continue;
        out.append(e);
    }
    return out;
}

QString qtFilter(const FilterEntry& e)
{
    QStringList patterns;
    for (QString p : e.pattern.split(u';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        // Both all-files forms become Qt's "*".
        if (p == QLatin1String("*.*") || p == QLatin1String("*"))
            p = QStringLiteral("*");
        // Each pattern is listed as written, in lower and in upper case, without repeats: "*.Txt"
        // gives "*.Txt *.txt *.TXT", while "*" gives one entry.
        for (const QString& v : {p, p.toLower(), p.toUpper()}) {
            if (!v.isEmpty() && !patterns.contains(v))
                patterns.append(v);
        }
    }
    QString description = e.description;
    // A description that already names its patterns in brackets at the end
    // loses them: the patterns are written from the pattern part.
    if (description.endsWith(u')')) {
        const int open = description.lastIndexOf(u'(');
        if (open >= 0 && description.mid(open).contains(u'*'))
            description = description.left(open).trimmed();
    }
    if (description.isEmpty())
        description = e.pattern;
    if (patterns.isEmpty())
        return description;
    // Example: "Text (*.txt)" with "*.txt" gives "Text (*.txt *.TXT)".
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString withFinalSeparator(const QString& dir)
{
    // An empty folder becomes "/".
    if (dir.isEmpty())
        return QStringLiteral("/");
    if (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        return dir;
    return dir + u'/';
}

} // namespace

QStringList filtersToQt(const QString& filter)
{
    QStringList out;
    for (const FilterEntry& e : filterEntries(filter))
        out.append(qtFilter(e));
    return out;
}

// ---- CommonDialog ----------------------------------------------------------------

QColor CommonDialog::CustomColor(int index)
{
    // Only slots 0 to 15 exist; other indexes give an invalid colour here, and setCustomColor
    // ignores them.
    if (index < 0 || index > 15)
        return {};
    return QColorDialog::customColor(index);
}

void CommonDialog::setCustomColor(int index, const QColor& c)
{
    if (index >= 0 && index <= 15)
        QColorDialog::setCustomColor(index, c);
}

void CommonDialog::ShowOpen() { showFile(false); }
void CommonDialog::ShowSave() { showFile(true); }

void CommonDialog::showFile(bool save)
{
    const QList<FilterEntry> entries = filterEntries(Filter);
    // Several files are asked for only when opening with cdlOFNAllowMultiselect set.
    const bool many = !save && (flags & cdlOFNAllowMultiselect);
    if (!save && FilterIndex == 0)
        FilterIndex = 1;

    lh::FileDialogRequest r;
    r.kind = save ? lh::FileDialogKind::Save : (many ? lh::FileDialogKind::OpenMany : lh::FileDialogKind::Open);
    r.title = DialogTitle;
    r.initialDir = InitDir;
    r.fileName = Filename;
    r.filters = filtersToQt(Filter);
    // The 1-based FilterIndex is clamped into the list: 5 with two filters asks for the second,
    // and no filters gives 0.
    r.filterIndex = std::clamp<long>(FilterIndex - 1, 0, std::max<long>(0, r.filters.size() - 1));
    r.defaultSuffix = DefaultExt;

    const lh::FileDialogAnswer a = lh::prompter().fileDialog(r);
    // Cancel or no file clears the answer fields and flags; FilterIndex becomes 0 after a save and
    // -1 after an open.
    if (!a.accepted || a.files.isEmpty()) {
        Filename.clear();
        FileTitle.clear();
        Filter.clear();
        flags = 0;
        FilterIndex = save ? 0 : -1;
        return;
    }
    // The chosen filter narrows Filter to that one entry, description and pattern joined by a NUL.
    FilterIndex = a.filterIndex + 1;
    if (a.filterIndex >= 0 && a.filterIndex < entries.size())
        Filter = entries.at(a.filterIndex).description + Nul + entries.at(a.filterIndex).pattern;
    if (a.files.size() == 1) {
        Filename = a.files.first();
        // FileTitle is the name alone, without its folder.
        FileTitle = QFileInfo(Filename).fileName();
        return;
    }
    // Several files: the folder, then the names, NUL-separated, double NUL at the end.
    QStringList parts{QFileInfo(a.files.first()).absolutePath()};
    for (const QString& f : a.files)
        parts << QFileInfo(f).fileName();
    // Example: /d/a.txt and /d/b.txt give "/d", NUL, "a.txt", NUL, "b.txt", then two NULs; the
    // folder comes from the first file only.
    Filename = parts.join(Nul) + Nul + Nul;
    FileTitle.clear();
}

void CommonDialog::ShowColor()
{
    // An invalid Color starts the picker at black; a cancelled choice leaves Color as it was.
    const auto c = lh::prompter().color(Color.isValid() ? Color : QColor(Qt::black), DialogTitle);
    if (c)
        Color = *c;
}

void CommonDialog::ShowFont()
{
    const auto f = lh::prompter().font(Font, DialogTitle);
    if (f)
        Font = *f;
}

void CommonDialog::ShowFolder()
{
    // Filename takes the prompter's answer as it is.
    Filename = lh::prompter().folder(DialogTitle, InitDir);
}

void CommonDialog::ParseMultiFileName(const QString& Filename, QString& sDir, QStringList& sFiles)
{
    sDir.clear();
    sFiles.clear();
    const QString doubleNul = QString(Nul) + Nul;
    // Only text before the first double NUL is read.
    const int end = Filename.indexOf(doubleNul);
    if (end < 0) {
        const int cut = std::max(Filename.lastIndexOf(u'/'), Filename.lastIndexOf(u'\\'));
        // A separator at index 0 does not count, so "/a.txt" stays one name with no folder.
        if (cut > 0) {
            sDir = Filename.left(cut);
            sFiles << Filename.mid(cut + 1);
        } else {
            sFiles << Filename;
        }
        return;
    }
    // Example: "/d", NUL, "a", NUL, "b", two NULs gives sDir "/d" and sFiles a and b.
    const QStringList parts = Filename.left(end).split(Nul);
    sDir = parts.first();
    sFiles = parts.mid(1);
}

// ---- BrennaFunctions members ------------------------------------------------------

namespace {

QString runFileDialog(const QString& Filename, const QString& InitDir, const QString& Title,
                      const QString& Filter, long flags, bool save)
{
    try {
        CommonDialog d;
        d.Filename = Filename;
        d.DialogTitle = Title;
        d.CancelError = true;
        d.flags = flags;
        // InitDir always reaches the dialog ending in a separator.
        d.InitDir = withFinalSeparator(InitDir);
        d.Filter = Filter;
        d.FilterIndex = 1;
        if (save)
            d.ShowSave();
        else
            d.ShowOpen();
        // Empty after a cancel, otherwise one path, or the NUL-separated list when several files
        // were chosen.
        return d.Filename;
    } catch (const lh::Error& e) {
        // Errors are shown in a plain box and the answer is empty.
        lh::MsgBox(QStringLiteral("Error: ") + e.description(), lh::vbOKOnly);
    } catch (const std::exception& e) {
        lh::MsgBox(QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what()), lh::vbOKOnly);
    }
    return {};
}

} // namespace

QString BfDialogs::OpenFile(const QString& Filename, const QString& InitDir, const QString& Title,
                            const QString& Filter)
{
    // Without cdlOFNAllowMultiselect, the answer is a single path.
    return runFileDialog(Filename, InitDir, Title, Filter,
                         cdlOFNFileMustExist | cdlOFNPathMustExist | cdlOFNHideReadOnly, false);
}

QString BfDialogs::ChooseFile(const QString& Filename, const QString& InitDir, const QString& Title,
                              const QString& Filter, bool ShowSave)
{
    // The same chooser for saving or opening; only the folder must exist.
    return runFileDialog(Filename, InitDir, Title, Filter, cdlOFNPathMustExist | cdlOFNHideReadOnly, ShowSave);
}

} // namespace tv
