// Definition text and definition files of the property sheet.

#include "controls/gridwell/editorsbridge.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kopropertycontrol.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "controls/gridwell/propertydef_p.h"

namespace {

// Same location builder as the editor's, naming koPropertyControl.
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "User Control", "koPropertyControl"); }

// A type's number is its position here plus one: TEXT is 1, COMBO is 4, MEMO is 9.
const QString kTypeWords = QStringLiteral("TEXT,NUMERIC,CHECKBOX,COMBO,DATE,SLIDER,FILESELECTOR,FOLDERSELECTOR,MEMO");
// Lines break only at CR LF; a lone LF stays inside a line.
const QString kCrLf = QStringLiteral("\r\n");

// Blanks only (not tabs) come off both ends.
QString trimBlanks(const QString& s)
{
    // Only blanks come off: "  a b\t " becomes "a b\t".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

void critical(const QString& text, const QString& title = QLatin1String(gw::kControlTitle))
{
    // An OK-only critical message box, titled with the control title unless a title is given.
    lh::MsgBox(text, lh::vbOKOnly | lh::vbCritical, title);
}

} // namespace

void koPropertyControl::ReadDef(const QString& defString)
{
    // A fresh state each call: a field left open is dropped, and autoKey restarts at 0.
    gw::DefState st;
    try {
        for (const QString& raw : defString.split(kCrLf)) {
            QString line = trimBlanks(raw);
            // Tabs are removed anywhere in the line, inside values too.
            line.remove(QLatin1Char('\t'));
            if (line.isEmpty())
                continue;
            const QString upper = line.toUpper();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The key is not trimmed, so "TYPE = TEXT" gives the key "TYPE ", which matches no
            // setting.
            const QString key = eq >= 0 ? upper.left(eq) : QString();
            QString value;
            if (eq >= 0) {
                const qsizetype eq2 = line.indexOf(QLatin1Char('='), eq + 1);
                // The value stops at a second '=': "VALUE=a=b" gives "a".
                value = trimBlanks(eq2 >= 0 ? line.mid(eq + 1, eq2 - eq - 1) : line.mid(eq + 1));
            }

            // Outside a field, only field openers, FIELDNAMEWIDTH and ROWHEIGHT count; other lines
            // are skipped.
            if (!st.inField) {
                const qsizetype blank = line.indexOf(QLatin1Char(' '));
                const QString firstWord = blank >= 0 ? upper.left(blank) : upper;
                bool open = false;
                if (firstWord == QLatin1String("ADDFIELD")) {
                    st.name = blank >= 0 ? trimBlanks(line.mid(blank + 1)) : QString();
                    open = true;
                } else if (upper.left(9) == QLatin1String("ADD FIELD")) {
                    // "ADD FIELD" is matched on the first nine characters, and the rest of the
                    // line, trimmed, is the name.
                    st.name = trimBlanks(line.mid(9));
                    open = true;
                } else if (key == QLatin1String("FIELDNAMEWIDTH")) {
                    nameWidth_ = gw::val(value);
                } else if (key == QLatin1String("ROWHEIGHT")) {
                    setRowHeight(gw::val(value));
                }
                if (open) {
                    st.inField = true;
                    // Opening a field clears its settings, but not the combo items or autoKey.
                    st.type = st.value = st.enabled = st.min = st.max = st.title = st.initDir = st.filter = st.db
                        = st.table = st.listField = st.valueField = QString();
                    st.size = 0;
                }
                continue;
            }

            // Inside a field.
            if (key == QLatin1String("TYPE")) st.type = value.toUpper();
            else if (key == QLatin1String("SIZE")) st.size = gw::roundLong(gw::val(value));
            else if (key == QLatin1String("VALUE")) st.value = value;
            else if (key == QLatin1String("ENABLED")) st.enabled = value.toUpper();
            else if (key == QLatin1String("MIN")) st.min = value.toUpper();
            else if (key == QLatin1String("MAX")) st.max = value.toUpper();
            // Names of files, folders, tables and columns keep their case.
            else if (key == QLatin1String("TITLE")) st.title = value;
            else if (key == QLatin1String("INITDIR")) st.initDir = value;
            else if (key == QLatin1String("FILTER")) st.filter = value;
            else if (key == QLatin1String("DB")) st.db = value;
            else if (key == QLatin1String("TABLE")) st.table = value;
            else if (key == QLatin1String("LISTFIELD")) st.listField = value;
            else if (key == QLatin1String("VALUEFIELD")) st.valueField = value;
            else if (key == QLatin1String("SIMPLE") || key == QLatin1String("SORTED")) {
            } else if (upper == QLatin1String("ADDCOMBOITEMS")) {
                // ADDCOMBOITEMS starts a new item list, dropping any earlier items.
                st.inItems = true;
                st.items.clear();
            } else if (upper == QLatin1String("ENDCOMBOITEMS") || upper == QLatin1String("END COMBOITEMS")) {
                st.inItems = false;
            } else {
                // In an item list, each line not taken as a setting becomes an item: "K=Text"
                // keeps K as written and trims Text, and a line without '=' gets an empty key. An
                // item line such as "Size=Large" is read as the SIZE setting instead.
                if (st.inItems) {
                    if (eq >= 0)
                        st.items.append({line.left(eq), trimBlanks(line.mid(eq + 1))});
                    else
                        st.items.append({QString(), line});
                }
                // An ENDFIELD met while the item list is still open is first added as a keyless
                // item.
                if (upper == QLatin1String("ENDFIELD") || upper == QLatin1String("END FIELD"))
                    finishDefField(st);
            }
        }
        // A field still open at the end is dropped.
    } catch (...) {
        // Fields finished before the error stay added.
        gw::reportError(loc("Sub", "ReadDef"));
    }
}

void koPropertyControl::finishDefField(gw::DefState& st)
{
    // The field stays open, so later lines keep filling the same settings and a later ENDFIELD
    // tries again.
    if (st.name.isEmpty() || st.type.isEmpty()) {
        critical(QStringLiteral("No FieldName or Type Defined!"));
        return; // the field stays open
    }
    // indexOf gives -1 for an unknown word, so type 0 marks it; "COMBO" is at index 3 and gives 4.
    const int type = int(kTypeWords.split(QLatin1Char(',')).indexOf(st.type)) + 1;
    if (type == 0) {
        critical(QStringLiteral("FldType: ") + st.type + QStringLiteral(" Not Valid ") + kCrLf + kCrLf
                     + QStringLiteral("Must be ") + kTypeWords,
                 QStringLiteral("Invalid Field Type"));
        return;
    }
    Field* const added = fields_->Add(st.name, type, st.size, st.value, QString());
    // Records this field, or null when Add refused it, for AddFieldByDefString.
    lastDefField_ = added;
    st.inField = false;
    // A field that Add refused (the name is taken, after its message) and that
    // needs nothing further is simply skipped; any setting left for it fails
    // and ends the reading with the error report.
    auto f = [&]() -> Field* {
        if (!added)
            throw lh::Error::objectNotSet(QLatin1String(gw::kControlTitle));
        return added;
    };
    // An empty setting, TRUE or 1 leaves the field enabled; anything else, such as "yes", disables
    // it.
    const QString en = st.enabled.toUpper();
    if (!en.isEmpty() && en != QLatin1String("TRUE") && en != QLatin1String("1"))
        f()->setEnabled(false);
    switch (type) {
    case ftSlider:
        f()->setMin(gw::val(st.min));
        f()->setMax(gw::val(st.max));
        break;
    case ftDate: {
        QDateTime d;
        // A limit is set only when its text reads as a date.
        if (gw::toDate(st.min, &d))
            f()->setMin(d);
        if (gw::toDate(st.max, &d))
            f()->setMax(d);
        break;
    }
    case ftFileSelector:
        if (!st.title.isEmpty())
            f()->setTitle(st.title);
        if (!st.initDir.isEmpty())
            f()->setInitDir(st.initDir);
        if (!st.filter.isEmpty())
            f()->setFilter(st.filter);
        break;
    case ftFolderSelector:
        // The folder selector has a title and a starting folder too.
        if (!st.title.isEmpty())
            f()->setTitle(st.title);
        if (!st.initDir.isEmpty())
            f()->setInitDir(st.initDir);
        break;
    case ftCombo:
        if (!st.items.isEmpty()) {
            // Keyless items get negative keys from the counter shared by the whole reading: two in
            // the first combo become -1 and -2, and the next combo's first becomes -3. These items
            // also turn off the editor's use of item data.
            for (const auto& [key, display] : std::as_const(st.items)) {
                if (!key.isEmpty()) {
                    f()->DropDownValues().Add(key, display);
                } else {
                    if (QWidget* ed = f()->EditorWidget())
                        gw::setEditorUseItemData(ed, false);
                    --st.autoKey;
                    f()->DropDownValues().Add(QString::number(st.autoKey), display);
                }
            }
            // The value is set after the items so that it can match one of them.
            f()->setValue(st.value);
        } else if (!st.db.isEmpty()) {
            // A table fills the list only when no items were given.
            fillComboFromTable(added, st);
        }
        // Cleared so the items do not carry into the next field.
        st.items.clear();
        break;
    default:
        break;
    }
}

QString koPropertyControl::CleanDefString(const QString& text) const
{
    try {
        QString s = trimBlanks(text);
        // Whole CR LF pairs come off both ends of the trimmed text.
        while (s.startsWith(kCrLf))
            s.remove(0, 2);
        while (s.endsWith(kCrLf))
            s.chop(2);
        s.remove(QLatin1Char('\t'));
        QStringList lines = s.split(kCrLf);
        for (QString& l : lines)
            l = trimBlanks(l);
        s = lines.join(kCrLf);
        // One pass over non-overlapping pairs: three CR LFs in a row become two, leaving one blank
        // line, which ReadDef skips anyway.
        s.replace(kCrLf + kCrLf, kCrLf);
        return s;
    } catch (...) {
        gw::reportError(loc("Sub", "CleanDefString"));
        // On an error the text comes back as it was given.
        return text;
    }
}

Field* koPropertyControl::AddFieldByDefString(const QString& defString)
{
    try {
        // Cleared so the result is the last field that reached Add in this text, or null when none
        // did.
        lastDefField_.clear();
        ReadDef(CleanDefString(defString));
        return lastDefField_.data();
    } catch (...) {
        gw::reportError(loc("Function", "AddFieldByDefString"));
        return nullptr;
    }
}

void koPropertyControl::LoadDefFile(const QString& fileName)
{
    try {
        // A missing file gets a message, not an error report.
        if (!QFileInfo(fileName).isFile()) {
            critical(QStringLiteral("Can't Open koProperty Control Definition file.") + kCrLf + kCrLf + fileName);
            return;
        }
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw lh::Error::permissionDenied(QStringLiteral("koPropertyControl"));
        const QByteArray bytes = file.readAll();
        // Any invalid UTF-8 sequence makes the whole file read as Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        // The first line ends at the first CR LF; a file without one throws.
        const qsizetype end = text.indexOf(kCrLf);
        if (end < 0)
            throw lh::Error::invalidProcedureCall(QStringLiteral("koPropertyControl"));
        // The first line must be exactly this header, ignoring case, with no trimming.
        if (text.left(end).compare(QLatin1String("Property Control Definition File"), Qt::CaseInsensitive) != 0) {
            critical(QStringLiteral("Can't Open koProperty Control Definition file.") + kCrLf + kCrLf
                     + QStringLiteral("File Format Does not Match!") + kCrLf + kCrLf + fileName);
            return;
        }
        // The rest goes to ReadDef without passing through CleanDefString.
        ReadDef(text.mid(end + 2));
    } catch (...) {
        gw::reportError(loc("Sub", "LoadDefFile"));
    }
}
