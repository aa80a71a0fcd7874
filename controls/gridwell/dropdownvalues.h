#pragma once
// The drop-down entries of a combo row. Each entry has a key and a display
// text; adding one also appends the display text as a line of the row's
// combo box, carrying the key's whole-number value as item data
// (Qt::UserRole) and the key text itself (Qt::UserRole + 1). Other row
// types keep an empty list: adding does nothing.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

struct koComboLine;

class DropDownValue {
public:
    QString Key;
    QString DisplayValue() const { return display_; }
    void setDisplayValue(const QString& v) { display_ = v; }

private:
    QString display_;
};

class DropDownValues {
public:
    // A list of no row (the collection's own): adding is refused, reported.
    DropDownValues() = default;
    // A row's list: adding does nothing until the row gives it its combo
    // editor (a combo row, as its editor is made).
    struct OfARow {};
    explicit DropDownValues(OfARow) : ofARow_(true) {}
    // The row is a combo row with this editor (null: it could not be made;
    // adding is then refused, reported, as after the editor has gone).
    void setComboEditor(QWidget* editor)
    {
        combo_ = true;
        editor_ = editor;
    }

    // True when the entry added last came with a key of its own.
    bool UseComboItemData() const { return useItemData_; }
    void setUseComboItemData(bool on) { useItemData_ = on; }

    // Adds an entry (an empty key gets the next automatic number). Returns
    // nothing for a row that is not a combo, or after reporting a key that
    // the list already holds (keys compare without regard to case).
    std::shared_ptr<DropDownValue> Add(const QString& key, const QString& displayValue);
    // Adds entries as Add does, one after the other, each line's keyText
    // its key (empty: the next automatic one) and its text the display text,
    // each refused key reported; the lines enter the combo box at once.
    void AddAll(QList<koComboLine> lines);

    // By position (from 1) or key; nothing, after a report, when not there.
    std::shared_ptr<DropDownValue> Item(int position) const;
    std::shared_ptr<DropDownValue> Item(const QString& key) const;
    std::shared_ptr<DropDownValue> operator[](int position) const { return Item(position); }
    std::shared_ptr<DropDownValue> operator[](const QString& key) const { return Item(key); }
    int Count() const { return int(entries_.size()); }
    // Takes the entry out of the list and its line out of the combo box.
    void Remove(int position);
    void Remove(const QString& key);

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    // Whether the list takes entries: not for a row of another type than
    // combo; a list of no row raises "object not set".
    bool takesEntries() const;
    // The combo editor entries go into; raises "object not set" once gone.
    QWidget* comboEditor() const;
    // The key an entry is added with (the next automatic one when the key
    // given is empty), case-folded in `folded`; throws for a key the list
    // already holds.
    QString keyFor(const QString& key, QString* folded);
    int indexOf(const QString& key) const;
    void removeAt(int index, const char* proc);

    std::vector<std::shared_ptr<DropDownValue>> entries_;
    // The entries by the key they were added with, case-folded, so adding
    // and finding by key stay quick on lists of many thousand entries.
    QHash<QString, std::shared_ptr<DropDownValue>> byKey_;
    bool useItemData_ = false;
    int autoKey_ = 0;
    bool ofARow_ = false;
    bool combo_ = false;
    QPointer<QWidget> editor_;
};
