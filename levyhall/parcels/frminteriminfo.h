#pragma once
// frmInterimInfo: the read-only viewer of an interim bill's detail. Given a
// bill (AssessedValues.ID), it shows the InterimBills row the bill came
// from, one property-sheet row per column except ID, in table order, each
// name cell green. Every key is discarded while it is shown, so nothing can
// be typed over; it is left with its close box. A bill without an interim
// row shows an empty sheet; a column without a value shows empty.

#include <QDialog>

class koPropertyControl;

namespace lh::db {
class Connection;
}

class frmInterimInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmInterimInfo(QWidget* parent = nullptr);
    ~frmInterimInfo() override;

    // The bill last assigned.
    qint64 InterimID() const { return billId_; }
    // Rebuilds the sheet for the bill, from the program's open database or
    // the connection given. Database errors reach the caller.
    void SetInterimID(qint64 assessedValuesId);
    void SetInterimID(qint64 assessedValuesId, lh::db::Connection& db);

    koPropertyControl* koPropertyControl1() const { return sheet_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    koPropertyControl* sheet_ = nullptr;
    qint64 billId_ = 0;
};
