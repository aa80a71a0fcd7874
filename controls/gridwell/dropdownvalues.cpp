/*
 * Keeps a combo row's entries in two containers that must stay in step: entries_ holds them in
 * order, and byKey_ maps each case-folded key to the same shared pointer. Add and AddAll first ask
 * takesEntries whether the row accepts entries. keyFor then picks and checks the key, the entry
 * goes into both containers, and the combo box gets its line. Removing looks the entry up, erases
 * it from both containers and drops the combo line whose key text matches. Public methods catch
 * every exception, report it through gw::reportError and return null or nothing.
 */
#include "controls/gridwell/dropdownvalues.h"

#include "controls/gridwell/editors/kocombofield.h"
#include "controls/gridwell/editorsbridge.h"
#include "controls/gridwell/gridwelllib.h"
#include "platform/runtime/error.h"

#include <QComboBox>

namespace {
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "Class Module", "DropDownValues"); }
}

// The hash finds the entry in constant time, but its position still needs a linear scan comparing
// pointers.
int DropDownValues::indexOf(const QString& key) const
{
    const std::shared_ptr<DropDownValue> entry = byKey_.value(key.toCaseFolded());
    if (!entry)
        return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == entry)
            return int(i);
    return -1;
}

// For example, with autoKey_ at 2 an empty key becomes "3". The counter has already advanced when
// a duplicate throws, and a user key "3" would collide with a later automatic 3. useItemData_
// always reflects the key of the last attempt.
QString DropDownValues::keyFor(const QString& key, QString* folded)
{
    QString k = key;
    if (k.isEmpty()) {
        useItemData_ = false;
        ++autoKey_;
        k = QString::number(autoKey_);
    } else {
        useItemData_ = true;
    }
    *folded = k.toCaseFolded();
    if (byKey_.contains(*folded))
        throw lh::Error(457, QStringLiteral("DropDownValues"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    return k;
}

// A list belonging to no row throws. A row of a non-combo type just returns false, so adding
// silently does nothing.
bool DropDownValues::takesEntries() const
{
    if (!ofARow_)
        throw lh::Error::objectNotSet(QStringLiteral("DropDownValues"));
    return combo_;
}

QWidget* DropDownValues::comboEditor() const
{
    if (!editor_)
        throw lh::Error::objectNotSet(QStringLiteral("DropDownValues"));
    return editor_;
}

// keyFor runs before anything is added, so a duplicate key leaves the combo and both containers
// untouched. The item data is the key's whole-number value as gw::val and gw::roundLong give it.
std::shared_ptr<DropDownValue> DropDownValues::Add(const QString& key, const QString& displayValue)
{
    try {
        if (!takesEntries())
            return nullptr;
        QString folded;
        auto entry = std::make_shared<DropDownValue>();
        entry->Key = keyFor(key, &folded);
        entry->setDisplayValue(displayValue);
        gw::addComboItem(comboEditor(), displayValue, gw::roundLong(gw::val(entry->Key)), entry->Key);
        entries_.push_back(entry);
        byKey_.insert(folded, entry);
        return entry;
    } catch (...) {
        gw::reportError(loc("Function", "Add"));
        return nullptr;
    }
}

void DropDownValues::AddAll(QList<koComboLine> lines)
{
    QWidget* editor = nullptr;
    try {
        if (!takesEntries())
            return;
        editor = comboEditor();
    } catch (...) {
        // Each entry would have been refused the same way.
        for (qsizetype i = 0; i < lines.size(); ++i)
            gw::reportError(loc("Function", "Add"));
        return;
    }
    entries_.reserve(entries_.size() + size_t(lines.size()));
    byKey_.reserve(byKey_.size() + lines.size());
    // The entries of one call share one block of memory, each entry's
    // pointer keeping the block: a list of 100,000 entries is one
    // allocation, not one each. Reserved whole, the block never moves.
    auto block = std::make_shared<std::vector<DropDownValue>>();
    block->reserve(size_t(lines.size()));
    // lines is this function's own copy, so its lines can be rewritten in place.
    koComboLine* line = lines.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        try {
            QString folded;
            koComboLine& l = line[i];
            l.keyText = keyFor(l.keyText, &folded);
            l.itemNumber = gw::roundLong(gw::val(l.keyText));
            DropDownValue& value = block->emplace_back();
            value.Key = l.keyText;
            value.setDisplayValue(l.text);
            // The aliasing constructor shares ownership of the block while pointing at one
            // element. That is why the block must not reallocate.
            std::shared_ptr<DropDownValue> entry(block, &value);
            entries_.push_back(entry);
            byKey_.insert(folded, std::move(entry));
            if (kept != i)
                line[kept] = std::move(l);
            ++kept;
        } catch (...) {
            gw::reportError(loc("Function", "Add"));
        }
    }
    // Only accepted lines reach the combo box, all in one call.
    lines.resize(kept);
    gw::addComboItems(editor, std::move(lines));
}

// Positions start at 1, so position 1 is entries_[0].
std::shared_ptr<DropDownValue> DropDownValues::Item(int position) const
{
    try {
        if (position < 1 || position > Count())
            throw lh::Error::subscriptOutOfRange(QStringLiteral("DropDownValues"));
        return entries_[size_t(position - 1)];
    } catch (...) {
        gw::reportError(loc("Property", "Item"));
        return nullptr;
    }
}

std::shared_ptr<DropDownValue> DropDownValues::Item(const QString& key) const
{
    try {
        std::shared_ptr<DropDownValue> entry = byKey_.value(key.toCaseFolded());
        if (!entry)
            throw lh::Error::invalidProcedureCall(QStringLiteral("DropDownValues"));
        return entry;
    } catch (...) {
        gw::reportError(loc("Property", "Item"));
        return nullptr;
    }
}

// byKey_ is keyed by folded text, not position, so the hash entry is found by comparing pointers.
// The combo line is matched case-insensitively on the key text stored under Qt::UserRole + 1.
void DropDownValues::removeAt(int index, const char* proc)
{
    const std::shared_ptr<DropDownValue> entry = entries_[size_t(index)];
    entries_.erase(entries_.begin() + index);
    for (auto it = byKey_.begin(); it != byKey_.end(); ++it)
        if (it.value() == entry) {
            byKey_.erase(it);
            break;
        }
    // The entry's line goes from the combo box as well.
    QComboBox* cb = editor_ ? gw::editorCombo(editor_) : nullptr;
    // Once the editor has gone, only the list itself changes.
    if (!cb)
        return;
    for (int i = 0; i < cb->count(); ++i) {
        if (cb->itemData(i, Qt::UserRole + 1).toString().compare(entry->Key, Qt::CaseInsensitive) == 0) {
            cb->removeItem(i);
            break;
        }
    }
}

void DropDownValues::Remove(int position)
{
    try {
        if (position < 1 || position > Count())
            throw lh::Error::subscriptOutOfRange(QStringLiteral("DropDownValues"));
        removeAt(position - 1, "Remove");
    } catch (...) {
        gw::reportError(loc("Sub", "Remove"));
    }
}

void DropDownValues::Remove(const QString& key)
{
    try {
        const int i = indexOf(key);
        if (i < 0)
            throw lh::Error::invalidProcedureCall(QStringLiteral("DropDownValues"));
        removeAt(i, "Remove");
    } catch (...) {
        gw::reportError(loc("Sub", "Remove"));
    }
}
