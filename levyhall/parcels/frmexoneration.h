#pragma once
// frmExoneration ("Exoneration"): new fair-market and taxable values of a
// parcel for one tax group and fiscal year (levyhall/engine/exoneration.h).
// The caller sets PARID, TaxGroupID and FiscalYear and shows it modally;
// every showing reads the current values (the largest over the parcel's
// ordinary bills of the group and year), sets the new land and building
// values to 0 and the effective date to today. The new totals follow the
// new land and building values as they are typed.
//
// A New box selects what it holds as it takes the focus, so typing replaces
// it. Accept needs a number in every new box and a date, refuses a new
// value that is missing, negative or above 99,999,999,999 naming its box
// (the focus goes to it, what was typed stays), then asks the
// clerk to confirm and enters the exoneration in one transaction; a refusal
// (a bill of the group and year paid, pending or on a remittance) is shown
// and nothing is written. The write depends on the current values shown:
// changed at another workstation meanwhile, nothing is written, the Current
// boxes show the values as stored and the new values typed stay; the note
// records the values replaced. Cancel sets UserCanceled and writes nothing.
// The close box does nothing.

#include "levyhall/engine/exoneration.h"

#include <QDialog>

#include <array>

class FormattedBox;

class frmExoneration : public QDialog {
    Q_OBJECT
public:
    explicit frmExoneration(QWidget* parent = nullptr);

    void setPARID(const QString& parId) { parId_ = parId; }
    void setTaxGroupID(qint64 id) { taxGroupId_ = id; }
    void setFiscalYear(qint64 year) { fiscalYear_ = year; }
    QString PARID() const { return parId_; }
    qint64 TaxGroupID() const { return taxGroupId_; }
    qint64 FiscalYear() const { return fiscalYear_; }
    // True after Cancel; Accept leaves it as it was.
    bool UserCanceled = false;
    // True once Accept wrote the exoneration (since the last showing).
    bool Entered() const { return entered_; }

    FormattedBox* txtCurrentNum(int i) const { return current_[size_t(i)]; }
    FormattedBox* txtNewNum(int i) const { return new_[size_t(i)]; }
    FormattedBox* EffectiveDate() const { return date_; }

    // What every showing does (public for callers that fill it first).
    void Form_Activate();
    void btnAccept_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void newValueChanged();
    // The current values read from the bills into their boxes: what the
    // clerk is shown, and what Accept's write depends on.
    void showCurrent();

    QString parId_;
    qint64 taxGroupId_ = 0;
    qint64 fiscalYear_ = 0;
    bool entered_ = false;
    bool summing_ = false;
    lh::engine::ExonerationValues shown_;
    std::array<FormattedBox*, 6> current_{};
    std::array<FormattedBox*, 6> new_{};
    FormattedBox* date_ = nullptr;
};
