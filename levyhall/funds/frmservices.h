#pragma once
// The two screens of the money taken for services (see
// levyhall/engine/services.h):
//
//   frmAcceptCheckForService  "Accept Check for Service": one service
//       payment: who paid, for what, cash and/or one check, and the date.
//       Accept Payment is never greyed for what was typed: pressed while a
//       box holds what cannot be accepted (text that is no date or amount,
//       a rule of lh::engine::CheckServicePayment), it names that box, puts
//       the focus there and keeps what was typed; otherwise it records the
//       Services row and its check in one transaction
//       (lh::engine::AcceptServicePayment) and closes. Cancel closes
//       without writing. Every showing starts empty, dated today; the close
//       box is disabled.
//   frmReviewServices  "Services": every service payment with its check
//       (the saved query qServices), read again at each showing; its
//       close box or Escape closes it.
//
// Controls (objectName): txtFields0 Check Number, txtFields1 From,
// txtFields2 Service Performed, txtNum0 Cash Amount, txtNum1 Check Amount,
// DatePosted, btnAcceptPayment, btnCancel; grdServices.

#include "levyhall/engine/services.h"

#include <QDialog>
#include <QWidget>

class FormattedBox;
class QLineEdit;
class QPushButton;

namespace lh {
class Grid;
namespace db {
class DataSource;
}
} // namespace lh

class frmAcceptCheckForService : public QDialog {
    Q_OBJECT
public:
    explicit frmAcceptCheckForService(QWidget* parent = nullptr);

    QLineEdit* txtFields(int index) const { return txtFields_[index]; }
    FormattedBox* txtNum(int index) const { return index == 0 ? txtNum0_ : txtNum1_; }
    FormattedBox* DatePosted() const { return DatePosted_; }
    QPushButton* btnAcceptPayment() const { return btnAcceptPayment_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    // The payment as the form holds it; nullopt while a number or date box
    // holds text that is no number or date.
    std::optional<lh::engine::ServicePayment> Payment() const;
    // Why Accept Payment would refuse the payment, and the box it names;
    // nothing when the payment may be accepted. Of several refusals, the
    // one of the box first in the form's order: what its column cannot
    // hold, text that is no date or amount, then the payment's own rules.
    struct Refusal {
        QWidget* box;
        QString text;
    };
    std::optional<Refusal> Refused() const;
    // Empties the form and dates it today.
    void Clear();

    void btnAcceptPayment_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* txtFields_[3] = {};
    FormattedBox* txtNum0_ = nullptr;
    FormattedBox* txtNum1_ = nullptr;
    FormattedBox* DatePosted_ = nullptr;
    QPushButton* btnAcceptPayment_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

class frmReviewServices : public QWidget {
    Q_OBJECT
public:
    explicit frmReviewServices(QWidget* parent = nullptr);

    lh::Grid* grdServices() const { return grdServices_; }
    lh::db::DataSource* daoMain() const { return daoMain_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    lh::db::DataSource* daoMain_ = nullptr;
    lh::Grid* grdServices_ = nullptr;
};
