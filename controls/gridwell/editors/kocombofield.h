#pragma once
// The combo row's editor: a drop-down list (cbo) the clerk chooses from.
// Each line carries a text, its item number (Qt::UserRole, int) and the key
// text it was added with (Qt::UserRole + 1). With UseItemData the value is
// the chosen line's key: its item number as decimal text, or, for a line
// whose key is not a number (a code such as "A1"), that key text. Without
// UseItemData the value is the line's text.

#include "controls/gridwell/editors/kofieldeditor.h"

class QComboBox;

// A line of the combo row's list: its text, item number and key text.
struct koComboLine {
    QString text;
    int itemNumber = 0;
    QString keyText;
};

class koComboField : public koFieldEditor {
    Q_OBJECT
public:
    static constexpr int ItemNumberRole = Qt::UserRole;
    static constexpr int KeyTextRole = Qt::UserRole + 1;

    explicit koComboField(QWidget* parent = nullptr);

    QString Value() const override;
    // Selects the first line that matches (by key or by text); when none does
    // the selection stays and only the stored value changes.
    void setValue(const QString& value) override;

    QComboBox* ComboControl() const { return cbo_; }
    // Adds a line with its item number and key text (the key may be empty).
    void AddItem(const QString& text, int itemNumber, const QString& keyText = QString());
    // Adds lines as AddItem does, in order, in one insertion into the list:
    // a list of 100,000 lines fills without a notice per line.
    void AddItems(QList<koComboLine> lines);

    bool UseItemData() const { return useItemData_; }
    void setUseItemData(bool on) { useItemData_ = on; }
    // The list's style: 2, a drop-down list.
    int Style() const { return 2; }
    // The value as last chosen or last set (kept, never shown).
    QString storedValue() const { return stored_; }

    void setEnabled(bool on) override;
    QFont Font() const override;
    void setFont(const QFont& f) override;

    void SetFocus() override;

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

protected:
    void layoutInner() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbo_Click(int index);

    // The item's key as Value tells it (number, or a text key's own text).
    QString keyOf(int index) const;
    int findMatch(const QString& value) const;

    QComboBox* cbo_ = nullptr;
    QString stored_;
    bool useItemData_ = true;
    lh::OleColor listForeColor_ = lh::kSysWindowText;
    bool inserting_ = false;
    bool noneBeforeInsert_ = false;
};
