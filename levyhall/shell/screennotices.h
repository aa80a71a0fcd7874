#pragma once
// The notices screens give each other when one changes what another open
// screen shows. The screen that made the change emits the notice; a screen
// that shows the data connects to it in its constructor, with a
// function-pointer connect, so a renamed notice or slot fails to compile.
// A screen not made yet needs no notice: it reads the data when it is shown.
//
//   connect(&ScreenNotices::instance(), &ScreenNotices::PaymentPosted, this, &frmMakeDeposit::Update);
//   emit ScreenNotices::instance().PaymentPosted();

#include <QObject>

class ScreenNotices : public QObject {
    Q_OBJECT
public:
    static ScreenNotices& instance();

signals:
    // A payment was posted (frmPostPayment): the cash and the checks on hand changed.
    void PaymentPosted();
    // A bank deposit was accepted (frmMakeDeposit): the list of deposits changed.
    void DepositAccepted();

private:
    ScreenNotices() = default;
};
