#include "levyhall/funds/frmrefunds.h"

#include "levyhall/engine/reviews.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/db/shownrow.h"
#include "platform/db/values.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "toolvane/brennafunctions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

qint64 whole(const QVariant& v) { return v.isValid() && !lh::IsNull(v) ? v.toLongLong() : 0; }

// A stored flag reads as a Boolean column reads it, as the engine reads it.
bool flag(const QVariant& v) { return lh::db::asFlag(v); }

} // namespace

RecordScreenSetup frmRefunds::ScreenSetup()
{
    RecordScreenSetup s;
    s.recordSource = "Select * From Refunds";
    s.tableName = QStringLiteral("Refunds");
    s.caption = QStringLiteral("Refunds");
    s.findButton = true; // shown, but this screen has no search of its own
    s.closeBox = false;
    s.requestable = true;
    s.recordName = QStringLiteral("refund");
    return s;
}

frmRefunds::frmRefunds(QWidget* parent) : RecordScreen(QStringLiteral("frmRefunds"), ScreenSetup(), parent)
{
    QWidget* b = Body();
    KonBoundFields* bound = KonBoundFields::of(daoMain());
    const char* fieldNames[] = {"Owner", "Address", "Notes"};
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            // The address on its lines, as a letter is addressed (CR LF
            // between them as stored).
            txtAddress_ = new MemoBox(b);
            txtAddress_->setObjectName(QStringLiteral("txtFields1"));
            txtAddress_->setLineWrapMode(QPlainTextEdit::NoWrap);
            txtAddress_->setTabChangesFocus(true);
            txtAddress_->setFixedHeight(txtAddress_->fontMetrics().lineSpacing() * 3 + 12);
            SetFocusColors(txtAddress_);
            bound->bind(txtAddress_, QString::fromLatin1(fieldNames[i]));
            continue;
        }
        txtFields_[i] = new QLineEdit(b);
        txtFields_[i]->setObjectName(QStringLiteral("txtFields%1").arg(i));
        SetFocusColors(txtFields_[i]);
        bound->bind(txtFields_[i], QString::fromLatin1(fieldNames[i]));
    }
    txtNum1_ = new FormattedBox(FormattedBox::Number, b);
    txtNum1_->setObjectName(QStringLiteral("txtNum1"));
    txtNum1_->SetFormats(lh::formats::MoneyBareZero, lh::formats::MoneyEditSigned);
    txtNum1_->setAlignment(Qt::AlignRight);
    SetFocusColors(txtNum1_);
    bound->bind(txtNum1_, QStringLiteral("Amount"));
    txtNum0_ = new FormattedBox(FormattedBox::Number, b);
    txtNum0_->setObjectName(QStringLiteral("txtNum0"));
    txtNum0_->SetFormats(QStringLiteral("####0;;Not Entered"), QStringLiteral("####0"));
    SetFocusColors(txtNum0_);
    bound->bind(txtNum0_, QStringLiteral("CheckNumber"));

    DatePosted_ = new FormattedBox(FormattedBox::Date, b);
    DatePosted_->setObjectName(QStringLiteral("DatePosted"));
    DatePosted_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    lh::SetReadOnlyBox(DatePosted_);
    txtAge_ = new QLineEdit(b);
    txtAge_->setObjectName(QStringLiteral("txtAge"));
    lh::SetReadOnlyBox(txtAge_);

    chkSent_ = new QCheckBox(QStringLiteral("Sent"), b);
    chkSent_->setObjectName(QStringLiteral("chkSent"));
    lblRefundSent_ = new QLabel(QStringLiteral("Refund Sent"), b);
    lblRefundSent_->setObjectName(QStringLiteral("lblRefundSent"));
    DateRefundSent_ = new FormattedBox(FormattedBox::Date, b);
    DateRefundSent_->setObjectName(QStringLiteral("DateRefundSent"));
    DateRefundSent_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    SetFocusColors(DateRefundSent_);
    connect(chkSent_, &QCheckBox::clicked, this, [this] { RunHandler(this, QStringLiteral("chkSent_Click"), [this] { chkSent_Click(); }); });

    auto* g = new QGridLayout(b);
    auto label = [b](const QString& text) { return new QLabel(text, b); };
    g->addWidget(label(QStringLiteral("Owner")), 0, 0);
    g->addWidget(txtFields_[0], 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Address")), 1, 0, Qt::AlignTop);
    g->addWidget(txtAddress_, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Notes")), 2, 0);
    g->addWidget(txtFields_[2], 2, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Amount")), 3, 0);
    g->addWidget(txtNum1_, 3, 1);
    g->addWidget(label(QStringLiteral("Posted Date")), 4, 0);
    g->addWidget(DatePosted_, 4, 1);
    g->addWidget(txtAge_, 4, 2, 1, 2);
    auto* sent = new QHBoxLayout;
    sent->addWidget(chkSent_);
    sent->addWidget(lblRefundSent_);
    sent->addWidget(DateRefundSent_, 1);
    g->addLayout(sent, 5, 0, 1, 2);
    g->addWidget(label(QStringLiteral("Check #")), 5, 2);
    g->addWidget(txtNum0_, 5, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(6, 1);

    connect(daoMain(), &lh::db::DataSource::currentChanged, this, [this] {
        if (Loaded())
            RunHandler(this, QStringLiteral("daoMain_Reposition"), [this] { Reposition(); });
    });
    resize(640, 380);
    lh::SetTabOrder({txtFields_[2], txtNum1_, chkSent_, DateRefundSent_, txtNum0_});
}

QLineEdit* frmRefunds::txtFields(int index) const { return index == 0 || index == 2 ? txtFields_[index] : nullptr; }

qint64 frmRefunds::CurrentRefundID() const
{
    return whole(CurrentField(QStringLiteral("ID")));
}

bool frmRefunds::RefundSentDateShown() const { return !DateRefundSent_->isHidden(); }

void frmRefunds::showSentDate(bool wide) { DateRefundSent_->setVisible(wide); }

void frmRefunds::LoadAfterNavigator()
{
    KON* kon = KON1();
    connect(kon, &KON::CheckFields, this, [this](const KonIdField&) {
        if (!RunHandler(this, QStringLiteral("KON1_CheckFields"), [this] { onCheckFields(); }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    connect(kon, &KON::BeforeSave, this, [this](const KonIdField&) {
        if (!RunHandler(this, QStringLiteral("KON1_BeforeSave"), [this] { onBeforeSave(); }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    connect(kon, &KON::ChangedElsewhere, this, [this](QList<lh::db::TypedOver>* typed) {
        RunHandler(this, QStringLiteral("KON1_ChangedElsewhere"), [this, typed] { onChangedElsewhere(typed); });
    });
    connect(kon, &KON::DeleteRecord, this, [this](const KonIdField&) {
        if (!RunHandler(this, QStringLiteral("KON1_DeleteRecord"), [this] { onDeleteRecord(); }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    Reposition();
}

void frmRefunds::ActivateRefresh()
{
    // Refunds recorded elsewhere since the last showing appear, unless the
    // clerk has changed the refund shown: what was typed stays until it is
    // saved or undone.
    if (HasUnsavedEdits())
        return;
    ReopenRecordset();
    Reposition();
}

bool frmRefunds::UnsavedOwnEdits() const
{
    const auto empty = [](const QVariant& v) { return !v.isValid() || lh::IsNull(v); };
    const QVariant date = DateRefundSent_->Value();
    const bool sameDate = empty(date) ? empty(shownDateBox_) : date == shownDateBox_;
    return chkSent_->isChecked() != flag(shownSent_) || !sameDate;
}

void frmRefunds::Reposition()
{
    RefundLoading_ = true;
    if (!CurrentField(QStringLiteral("ID")).isValid())
        return;
    lh::db::Recordset& rs = daoMain()->recordset();
    const QDateTime today = lh::appClock().now();
    const lh::engine::RefundAge age =
        lh::engine::ReadRefundAge(ProgramDatabase(), whole(rs.value(QStringLiteral("PaymentID"))), today);
    DatePosted_->SetValue(age.posted ? QVariant(*age.posted) : lh::Null());
    // Once its payment is posted the amount is part of that payment.
    shownPaymentId_ = rs.value(QStringLiteral("PaymentID"));
    lh::SetReadOnlyBox(txtNum1_, lh::engine::RefundAmountFixed(whole(shownPaymentId_)));
    if (age.longWording()) {
        BrennaFunctions bf;
        txtAge_->setText(bf.FancyAge(*age.posted, today, true));
    } else {
        txtAge_->setText(age.shortText());
    }
    showSentState(rs.value(QStringLiteral("Sent")), rs.value(QStringLiteral("DateCheckMailed")));
    RefundLoading_ = false;
}

// The Sent box and the mailing date as stored, remembered as what the
// clerk decides from.
void frmRefunds::showSentState(const QVariant& sent, const QVariant& mailed)
{
    const bool loading = RefundLoading_;
    RefundLoading_ = true;
    shownSent_ = sent;
    shownMailed_ = mailed;
    chkSent_->setChecked(flag(sent));
    if (!mailed.isValid() || lh::IsNull(mailed)) {
        DateRefundSent_->SetValue(lh::Null());
        showSentDate(false);
    } else {
        DateRefundSent_->SetValue(mailed);
        showSentDate(true);
    }
    shownDateBox_ = DateRefundSent_->Value();
    RefundLoading_ = loading;
}

void frmRefunds::chkSent_Click()
{
    if (RefundLoading_)
        return;
    if (chkSent_->isChecked()) {
        if (DateRefundSent_->IsEmpty()) {
            DateRefundSent_->SetValue(lh::naive(lh::appClock().now().date()));
            txtNum0_->setFocus();
        }
        showSentDate(true);
    } else {
        // The date stays in the box, but is not saved while Sent is off.
        showSentDate(false);
    }
}

// Before the navigator writes any field: what the boxes hold, each refusal
// naming its box, which keeps what was typed. The Amount is checked when the
// clerk changed it: emptied, it is refused as text that is no amount is, and
// a refund whose payment is posted keeps its amount.
void frmRefunds::onCheckFields()
{
    if (KonBoundFields::of(daoMain())->Changed(txtNum1_)) {
        if (const std::optional<QString> why = lh::engine::RefundAmountChangeProblem(whole(shownPaymentId_), txtNum1_->Value())) {
            KON1()->SetReply(QStringLiteral("NO"));
            RefuseAtBox(txtNum1_, *why, windowTitle());
            return;
        }
    }
    if (chkSent_->isChecked() && !DateRefundSent_->Valid()) {
        KON1()->SetReply(QStringLiteral("NO"));
        RefuseAtBox(DateRefundSent_, DateRefundSent_->NotTakenText(lblRefundSent_->text()), windowTitle());
    }
}

// Sent and its date go into the navigator's one write of the refund when
// the clerk changed them, each written only while the refund still holds
// what was shown of it (a marking made at another workstation meanwhile
// stops the save and is shown). So does an Amount changed while the refund
// still waits for its payment: the payment posted meanwhile stops it.
void frmRefunds::onBeforeSave()
{
    lh::db::Recordset& rs = daoMain()->recordset();
    if (rs.editMode() != lh::db::EditMode::Edit)
        return;
    if (KonBoundFields::of(daoMain())->Changed(txtNum1_))
        rs.setShown(QStringLiteral("PaymentID"), shownPaymentId_);
    const lh::engine::RefundSentState state =
        lh::engine::RefundSentToSave(chkSent_->isChecked(), DateRefundSent_->Value(), lh::appClock().now());
    if (!lh::engine::RefundSentStateChanged(shownSent_, shownMailed_, state))
        return; // untouched: another workstation's marking stays as it is
    rs.setShown(QStringLiteral("Sent"), shownSent_);
    rs.setShown(QStringLiteral("DateCheckMailed"), shownMailed_);
    rs.setValue(QStringLiteral("Sent"), state.sent);
    rs.setValue(QStringLiteral("DateCheckMailed"), state.dateMailed ? QVariant(*state.dateMailed) : lh::Null());
}

// A Save stopped by another workstation's change: Sent and its date as
// stored, when that workstation changed them; else the clerk's own ticking
// stays. The Amount box follows the payment as stored.
void frmRefunds::onChangedElsewhere(QList<lh::db::TypedOver>* typed)
{
    const std::optional<lh::db::Row> now =
        lh::db::ReadStoredRow(ProgramDatabase(), QStringLiteral("Refunds"), QStringLiteral("ID"), CurrentRefundID(),
                              {QStringLiteral("Sent"), QStringLiteral("DateCheckMailed"), QStringLiteral("PaymentID")});
    if (!now)
        return;
    if (lh::engine::RefundSentStateChanged(shownSent_, shownMailed_, {flag(now->value(0)), lh::db::asDate(now->value(1))})) {
        // What the clerk had ticked and typed there stays in the message.
        if (UnsavedOwnEdits() && typed) {
            const QVariant date = DateRefundSent_->Value();
            const QString mailed = date.typeId() == QMetaType::QDateTime ? lh::Format(date.toDateTime(), lh::formats::Date)
                                                                          : DateRefundSent_->text();
            *typed << lh::db::TypedOver{lh::BoxCaption(chkSent_, QStringLiteral("Refund Sent")),
                                        chkSent_->isChecked() ? QStringLiteral("ticked, %1").arg(mailed) : QStringLiteral("not ticked")};
        }
        showSentState(now->value(0), now->value(1));
    }
    shownPaymentId_ = now->value(2);
    lh::SetReadOnlyBox(txtNum1_, lh::engine::RefundAmountFixed(whole(shownPaymentId_)));
}

void frmRefunds::onDeleteRecord()
{
    if (lh::engine::RefundIsSent(ProgramDatabase(), CurrentRefundID())) {
        lh::MsgBox(lh::engine::SentRefundDeleteText(), lh::vbExclamation);
        KON1()->SetReply(QStringLiteral("NO"));
    }
}
