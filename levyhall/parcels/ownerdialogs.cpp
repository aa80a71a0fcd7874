/*
 * Builds two small modal dialogs. One takes an owner's two names and an effective date, the other
 * three address lines. Each checks its boxes against the database columns they are tied to, then
 * hides. The caller fills the boxes and shows the dialog; once it hides, the caller reads Cancel
 * or UserCanceled. Accept clears that flag only after every check passes, while Cancel and Escape
 * (through reject) set it. The owner dialog turns typed a-z into upper case through its event
 * filter. The address dialog keeps the box a refusal named, so the next activation puts the focus
 * back there.
 */
#include "levyhall/parcels/ownerdialogs.h"

#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// ---- owner dialog ------------------------------------------------------------------------------

frmAddNewOwner::frmAddNewOwner(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddNewOwner"));
    setWindowTitle(QStringLiteral("Add New Owner"));
    lh::OpenWithFirstFocus(this);
    lblDate_ = new QLabel(QStringLiteral("Effective Date"), this);
    lblDate_->setObjectName(QStringLiteral("lblDateEffective"));
    dateEffective_ = new FormattedBox(FormattedBox::Date, this);
    dateEffective_->setObjectName(QStringLiteral("DateEffective"));
    dateEffective_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    // Seeded with today only here; a later showing keeps whatever the box last held unless the
    // caller sets it again.
    dateEffective_->SetValue(lh::Today());
    SetFocusColors(dateEffective_);
    owner1_ = new QLineEdit(this);
    owner1_->setObjectName(QStringLiteral("txtFields0"));
    owner2_ = new QLineEdit(this);
    owner2_->setObjectName(QStringLiteral("txtFields1"));
    // The names go into the owner's columns as typed.
    TieToColumn(owner1_, QStringLiteral("Owners"), QStringLiteral("Owner 1"));
    TieToColumn(owner2_, QStringLiteral("Owners"), QStringLiteral("Owner 2"));
    // Both name boxes send their key presses through eventFilter below, which does the
    // upper-casing.
    for (QLineEdit* t : {owner1_, owner2_}) {
        t->installEventFilter(this);
        SetFocusColors(t);
    }
    btnAccept_ = new QPushButton(QStringLiteral("Accept"), this);
    btnAccept_->setObjectName(QStringLiteral("btnAccept"));
    btnAccept_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* g = new QGridLayout(this);
    g->addWidget(lblDate_, 0, 0);
    g->addWidget(dateEffective_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Owner 1"), this), 1, 0);
    g->addWidget(owner1_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Owner 2"), this), 2, 0);
    g->addWidget(owner2_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAccept_);
    buttons->addWidget(btnCancel_);
    g->addLayout(buttons, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    owner1_->setMinimumWidth(320);

    connect(btnAccept_, &QPushButton::clicked, this, &frmAddNewOwner::btnAccept_Click);
    connect(btnCancel_, &QPushButton::clicked, this, &frmAddNewOwner::btnCancel_Click);
    DisableCloseButton(this);
}

void frmAddNewOwner::SetDateVisible(bool on)
{
    // dateVisible_ decides whether btnAccept_Click checks the date at all; hiding the widgets
    // leaves the box's value in place.
    dateVisible_ = on;
    lblDate_->setVisible(on);
    dateEffective_->setVisible(on);
}

QDateTime frmAddNewOwner::EffectiveDate() const
{
    // The result is invalid when the box reports its text invalid, when its value is null, or when
    // the value is not a QDateTime; otherwise lh::DateOnly trims it to its date.
    const QVariant v = dateEffective_->Value();
    if (!dateEffective_->Valid() || lh::IsNull(v) || v.typeId() != QMetaType::QDateTime)
        return QDateTime();
    return lh::DateOnly(v.toDateTime());
}

void frmAddNewOwner::btnAccept_Click()
{
    // The checks stop at the first refusal: entries taken, then a readable date, then column
    // lengths. The first two run only while the date is shown, so an edit without a date goes
    // straight to the column check.
    if (dateVisible_ && !lh::EntriesTaken(this, windowTitle()))
        return;
    if (dateVisible_ && !EffectiveDate().isValid()) {
        lh::RefuseAtBox(dateEffective_, QStringLiteral("Please enter the date this owner took effect (mm/dd/yyyy)."), windowTitle());
        return;
    }
    if (!BoxesFitTheirColumns(this, ProgramDatabase(), windowTitle()))
        return;
    // Cancel turns false only when every check passed; hiding keeps the dialog and its boxes for
    // the caller to read.
    Cancel = false;
    hide();
}

void frmAddNewOwner::btnCancel_Click()
{
    Cancel = true;
    hide();
}

// Escape goes through btnCancel_Click so Cancel becomes true; QDialog::reject is not called, and
// hide ends the showing.
void frmAddNewOwner::reject() { btnCancel_Click(); }

bool frmAddNewOwner::eventFilter(QObject* watched, QEvent* event)
{
    // Letters a to z typed into the names become upper case; other
    // characters (accented letters included) pass as typed.
    if (event->type() == QEvent::KeyPress && (watched == owner1_ || watched == owner2_)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        // Only a single lower-case ASCII letter without Ctrl or Alt qualifies, so shortcuts such
        // as Ctrl+a still reach the box; typing smith leaves SMITH.
        if (t.size() == 1 && t.at(0) >= QLatin1Char('a') && t.at(0) <= QLatin1Char('z') &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The upper-case letter goes in at the cursor, replacing any selection, and returning
            // true drops the original key.
            static_cast<QLineEdit*>(watched)->insert(t.toUpper());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- address dialog ----------------------------------------------------------------------------

frmEditAddress::frmEditAddress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditAddress"));
    setWindowTitle(QStringLiteral("Edit Address"));
    lh::OpenWithFirstFocus(this);
    auto* g = new QGridLayout(this);
    // Box i is named txtFields<i> and tied to column Paddr i+1 of Parcels, so txtFields(0) is
    // Address 1; the buttons take grid row 3, below the lines.
    for (int i = 0; i < 3; ++i) {
        lines_[i] = new QLineEdit(this);
        lines_[i]->setObjectName(QStringLiteral("txtFields%1").arg(i));
        lines_[i]->setMinimumWidth(320);
        TieToColumn(lines_[i], QStringLiteral("Parcels"), QStringLiteral("Paddr %1").arg(i + 1));
        SetFocusColors(lines_[i]);
        g->addWidget(new QLabel(QStringLiteral("Address %1").arg(i + 1), this), i, 0);
        g->addWidget(lines_[i], i, 1);
    }
    auto* accept = new QPushButton(QStringLiteral("Accept"), this);
    accept->setObjectName(QStringLiteral("btnAccept"));
    accept->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel "), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    connect(accept, &QPushButton::clicked, this, &frmEditAddress::btnAccept_Click);
    connect(cancel, &QPushButton::clicked, this, &frmEditAddress::btnCancel_Click);
    DisableCloseButton(this);
}

bool frmEditAddress::event(QEvent* e)
{
    // The activation after a refusal leaves the focus on the box it named.
    if (e->type() == QEvent::WindowActivate)
        (refused_ ? refused_.data() : lines_[0])->setFocus();
    // Clearing comes after the focus is placed, and Hide clears it too, so a refusal never carries
    // into the next showing; QPointer turns null if the box is deleted.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Hide)
        refused_ = nullptr;
    return QDialog::event(e);
}

void frmEditAddress::btnAccept_Click()
{
    QWidget* refused = nullptr;
    if (!BoxesFitTheirColumns(this, ProgramDatabase(), windowTitle(), &refused)) {
        // qobject_cast yields null when the refused widget is not a line edit, and the next
        // activation then focuses Address 1.
        refused_ = qobject_cast<QLineEdit*>(refused);
        return;
    }
    UserCanceled = false;
    hide();
}

void frmEditAddress::btnCancel_Click()
{
    UserCanceled = true;
    hide();
}

void frmEditAddress::reject() { btnCancel_Click(); }
