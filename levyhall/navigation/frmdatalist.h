#pragma once
// frmDataList: the general modal editor of a lookup list kept in one table.
// The clerk sees every entry as a line of an editable grid and adds, changes
// and deletes entries in place; the rules behind it (blank and duplicate
// refusal, reference check, confirmations, search, marker update) are
// DataListRules (frmdatalistrules.h).
//
//   frmDataList& f = DataList();            // the program's one instance
//   f.applySetup(ProductLinesSetup());      // or the properties one by one
//   f.exec();                                // modal; Escape hides it
//
// The window stays loaded after it hides, with its set-up, search text and
// flags; each showing reads the list again and binds column 1 anew.
//
// Keys in the grid: Ctrl+Delete deletes the line (after the reference
// check), F3 searches, Shift+F3 finds the next match, Enter finishes the
// cell and moves down a line (saving it), Escape cancels a cell edit or,
// outside one, hides the window. With ForceUppercase typed letters a to z
// become capitals. The ID column is the engine's and is not edited.

#include "levyhall/navigation/frmdatalistrules.h"

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QLabel;
class QStatusBar;
class QTimer;

namespace lh {
class Grid;
namespace db {
class DataSource;
}
} // namespace lh

class frmDataList : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Title READ getTitle WRITE setTitle)
    Q_PROPERTY(QString TableName READ getTableName WRITE setTableName)
    Q_PROPERTY(QString Table READ getTable WRITE setTable)
    Q_PROPERTY(QString SearchField READ getSearchField WRITE setSearchField)
    Q_PROPERTY(QString SortField READ getSortField WRITE setSortField)
    Q_PROPERTY(QString ItemName READ getItemName WRITE setItemName)
    Q_PROPERTY(QString ItemNameP READ getItemNameP WRITE setItemNameP)
    Q_PROPERTY(QString RefTable1 READ getRefTable1 WRITE setRefTable1)
    Q_PROPERTY(QString RefTable2 READ getRefTable2 WRITE setRefTable2)
    Q_PROPERTY(QString RefTable3 READ getRefTable3 WRITE setRefTable3)
    Q_PROPERTY(QString RefTable1Field READ getRefTable1Field WRITE setRefTable1Field)
    Q_PROPERTY(QString RefTable2Field READ getRefTable2Field WRITE setRefTable2Field)
    Q_PROPERTY(QString RefTable3Field READ getRefTable3Field WRITE setRefTable3Field)
    Q_PROPERTY(int RefTableCount READ getRefTableCount WRITE setRefTableCount)
    Q_PROPERTY(bool AllowDups READ getAllowDups WRITE setAllowDups)
    Q_PROPERTY(bool AllowBlanks READ getAllowBlanks WRITE setAllowBlanks)
    Q_PROPERTY(bool ForceUppercase READ getForceUppercase WRITE setForceUppercase)
    Q_PROPERTY(QString AutoField READ getAutoField WRITE setAutoField)
    Q_PROPERTY(QString AutoFieldValue READ getAutoFieldValue WRITE setAutoFieldValue)
public:
    explicit frmDataList(QWidget* parent = nullptr);
    ~frmDataList() override;

    // ---- set-up: each stores its value and does nothing else (the getters only serve Qt's
    // property system: the set-up is written by callers, never read back) -----------------
    QString getTitle() const { return rules_.setup.Title; }
    QString getTableName() const { return rules_.setup.TableName; }
    QString getTable() const { return rules_.setup.Table; }
    QString getSearchField() const { return rules_.setup.SearchField; }
    QString getSortField() const { return rules_.setup.SortField; }
    QString getItemName() const { return rules_.setup.ItemName; }
    QString getItemNameP() const { return rules_.setup.ItemNameP; }
    QString getRefTable1() const { return rules_.setup.RefTable1; }
    QString getRefTable2() const { return rules_.setup.RefTable2; }
    QString getRefTable3() const { return rules_.setup.RefTable3; }
    QString getRefTable1Field() const { return rules_.setup.RefTable1Field; }
    QString getRefTable2Field() const { return rules_.setup.RefTable2Field; }
    QString getRefTable3Field() const { return rules_.setup.RefTable3Field; }
    int getRefTableCount() const { return rules_.setup.RefTableCount; }
    bool getAllowDups() const { return rules_.setup.AllowDups; }
    bool getAllowBlanks() const { return rules_.setup.AllowBlanks; }
    bool getForceUppercase() const { return rules_.setup.ForceUppercase; }
    QString getAutoField() const { return rules_.setup.AutoField; }
    QString getAutoFieldValue() const { return rules_.setup.AutoFieldValue; }

    void setTitle(const QString& v) { rules_.setup.Title = v; }
    void setTableName(const QString& v) { rules_.setup.TableName = v; }
    void setTable(const QString& v) { rules_.setup.Table = v; }
    void setSearchField(const QString& v) { rules_.setup.SearchField = v; }
    void setSortField(const QString& v) { rules_.setup.SortField = v; }
    void setItemName(const QString& v) { rules_.setup.ItemName = v; }
    void setItemNameP(const QString& v) { rules_.setup.ItemNameP = v; }
    void setRefTable1(const QString& v) { rules_.setup.RefTable1 = v; }
    void setRefTable2(const QString& v) { rules_.setup.RefTable2 = v; }
    void setRefTable3(const QString& v) { rules_.setup.RefTable3 = v; }
    void setRefTable1Field(const QString& v) { rules_.setup.RefTable1Field = v; }
    void setRefTable2Field(const QString& v) { rules_.setup.RefTable2Field = v; }
    void setRefTable3Field(const QString& v) { rules_.setup.RefTable3Field = v; }
    void setRefTableCount(int v) { rules_.setup.RefTableCount = quint8(qBound(0, v, 255)); }
    void setAllowDups(bool v) { rules_.setup.AllowDups = v; }
    void setAllowBlanks(bool v) { rules_.setup.AllowBlanks = v; }
    void setForceUppercase(bool v) { rules_.setup.ForceUppercase = v; }
    void setAutoField(const QString& v) { rules_.setup.AutoField = v; }
    // Only a number, a text in single quotes, True, False or Null; anything
    // else raises lh::Error 5 and keeps the value before.
    void setAutoFieldValue(const QString& v);
    // Every property at once (AutoFieldValue checked as above).
    void applySetup(const DataListSetup& setup);
    const DataListSetup& setup() const { return rules_.setup; }

    // Re-reads the list (nothing while Table is empty).
    void RefreshData();

    DataListRules& rules() { return rules_; }

    lh::Grid* grdDataList = nullptr;
    lh::db::DataSource* Data1 = nullptr;
    QTimer* Timer1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void showCount();
    void followUpSave();
    void beforeUpdate(bool* cancel);
    void beforeDelete(bool* cancel);
    void gridKeyDown(QKeyEvent* e, bool* handled);
    // The grid's key handling for the view and its cell editor; true when consumed.
    bool handleKey(QKeyEvent* e, QWidget* target, bool inEditor);
    void enterKey();
    void deleteWithCtrl();
    void searchList();
    void findNextInList();
    void followList();
    QVariant currentId() const;

    DataListRules rules_;
    bool loaded_ = false;
    bool adding_ = false;
    bool editing_ = false;
    bool savePending_ = false;
    QVariant rememberedId_ = 0;
    int editRow_ = -1;
    QLabel* searchPanel_ = nullptr;
    QPointer<QWidget> cellEditor_;
};

// The program's one lookup-list editor, created on first use.
frmDataList& DataList();

// The main program's product-line list: panel 1 of the main window's status
// bar says "Loading Product Lines Screen....", the pointer turns busy, and
// the editor is set up with ProductLinesSetup() and shown modally.
void ShowProductLines();
