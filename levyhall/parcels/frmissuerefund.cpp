/*
 * Builds the refund details dialog and checks its entries on Accept. The line edits are made in
 * txtFields order Owner then Notes, with control indices 0 and 2; the address box takes index 1
 * and the amount box is txtNum[0]. Accept runs the column-fit check, then the amount checks in
 * order, and only then clears UserCancel and hides. ShowModal reports the flag after exec returns.
 */
#include "levyhall/parcels/frmissuerefund.h"

#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneyentry.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "toolvane/formsutil.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmIssueRefund::frmIssueRefund(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIssueRefund"));
    setWindowTitle(QStringLiteral("Issue Refund"));
    lh::OpenWithFirstFocus(this);
    setModal(true);
    auto* form = new QFormLayout;
    // txtFields ends as [Owner, Notes]: list position 1 is Notes, though its control index is 2.
    for (int i : {0, 2}) {
        auto* e = new QLineEdit(this);
        tv::setControlIndex(e, QStringLiteral("txtFields"), i);
        ColourOnFocus(e);
        txtFields << e;
    }
    txtAddress = new QPlainTextEdit(this);
    tv::setControlIndex(txtAddress, QStringLiteral("txtFields"), 1);
    ColourOnFocus(txtAddress);
    txtAddress->setFixedHeight(70);
    // The payee, the address as stored (CR LF between its lines) and the
    // notes go into the refund's columns.
    TieToColumn(txtFields[0], QStringLiteral("Refunds"), QStringLiteral("Owner"));
    // The address is checked in its stored form, so each line break counts two characters against
    // the column.
    TieToColumn(txtAddress, QStringLiteral("Refunds"), QStringLiteral("Address"), [this] { return QVariant(Address()); });
    TieToColumn(txtFields[1], QStringLiteral("Refunds"), QStringLiteral("Notes"));
    auto* amount = new MoneyBox(this);
    tv::setControlIndex(amount, QStringLiteral("txtNum"), 0);
    // Dollars and cents, the cents shown also when they are none.
    amount->setDisplayFormat(lh::formats::Money);
    amount->setEditFormat(lh::formats::MoneyEdit);
    amount->setRefuseMinus(true);
    txtNum << amount;
    form->addRow(QStringLiteral("Owner"), txtFields[0]);
    form->addRow(QStringLiteral("Address"), txtAddress);
    form->addRow(QStringLiteral("Notes"), txtFields[1]);
    form->addRow(QStringLiteral("Refund Amount"), amount);

    Command1 = new QPushButton(QStringLiteral("Accept"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With no auto-default, Enter in a box does not press Accept.
    Command1->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    // Tab follows the boxes down the dialog (Address was made after Notes).
    setTabOrder(txtFields[0], txtAddress);
    setTabOrder(txtAddress, txtFields[1]);
    setTabOrder(txtFields[1], amount);
    setTabOrder(amount, Command1);
    setTabOrder(Command1, btnCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    resize(420, 230);
}

QString frmIssueRefund::Address() const
{
    // Example: "12 Main St\nSpringfield" becomes "12 Main St\r\nSpringfield".
    return txtAddress->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void frmIssueRefund::setAddress(const QString& stored)
{
    // The reverse of Address, so a stored address shows as separate lines in the box.
    txtAddress->setPlainText(QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool frmIssueRefund::ShowModal()
{
    // Preset to cancelled and cleared only by Accept, so any other way of closing reports a
    // cancel.
    UserCancel = true;
    exec();
    return !UserCancel;
}

void frmIssueRefund::Command1_Click()
{
    // Payee, address and notes are checked first; a box that doesn't fit stops Accept before the
    // amount is looked at.
    if (!BoxesFitTheirColumns(this, ProgramDatabase(), windowTitle()))
        return;
    // Typed text that is no amount is named as such, not taken for none.
    if (!lh::EntryTaken(txtNum[0], QStringLiteral("Refund Amount"), lh::vbCritical))
        return;
    const auto amount = txtNum[0]->value();
    // No amount and a zero amount get the same refusal.
    if (!amount || amount->isZero()) {
        lh::RefuseAtBox(txtNum[0], QStringLiteral("Must Enter a Refund Amount before accepting the refund!"),
                        QStringLiteral("No Refund Amount Entered!"), lh::vbCritical);
        return;
    }
    if (*amount < lh::Currency()) {
        lh::RefuseAtBox(txtNum[0], QStringLiteral("The Refund Amount cannot be negative!"), QStringLiteral("Negative Refund Amount"),
                        lh::vbCritical);
        return;
    }
    // The range check comes last, once the amount is known to be positive; a message from
    // MoneyEntryProblem is shown at the box.
    if (auto why = lh::MoneyEntryProblem(*amount, QStringLiteral("Refund Amount"))) {
        lh::RefuseAtBox(txtNum[0], *why, QStringLiteral("Refund Amount"), lh::vbCritical);
        return;
    }
    UserCancel = false;
    hide();
}

void frmIssueRefund::btnCancel_Click()
{
    UserCancel = true;
    hide();
}

void frmIssueRefund::closeEvent(QCloseEvent* e)
{
    // The close box is Cancel.
    UserCancel = true;
    // The close goes ahead after the flag is set.
    QDialog::closeEvent(e);
}
