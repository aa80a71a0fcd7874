/*
 * Runs the exoneration dialog: six Current boxes read from the bills, six New boxes (fair-market
 * land, building and total at indices 0 to 2, taxable at 3 to 5) and an effective date. Each
 * showing the program asks for calls Form_Activate, which reloads the current values into shown_,
 * zeroes the four typed New boxes and dates today. Every change to a New box runs newValueChanged,
 * which rewrites the two read-only totals. Accept checks the entries, builds an ExonerationRequest
 * carrying shown_, lets the engine check values and bills, asks the clerk, writes through
 * RunDataStep and hides only when the outcome is Entered.
 */
#include "levyhall/parcels/frmexoneration.h"

#include "levyhall/engine/exoneration.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"
#include "toolvane/brennafunctions.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// The display format comes from the engine and the edit format is the dollars edit format;
// kEnterExoneration names the write for RunDataStep.
const QString kDisplay = lh::engine::ExonerationValueFormat();
const QString kEdit = lh::formats::DollarsEdit;
const WriteAction kEnterExoneration("frmExoneration/Accept", "entering the exoneration");

// A New box's whole dollars. A number beyond the range of a whole number
// reads as the largest (or smallest) one, which the engine refuses naming
// the box; a sum of two boxes saturates the same way.
qint64 wholeDollars(const QVariant& v)
{
    // Parses the text with lh::Val, clamps, then truncates toward zero: "1500.75" gives 1500 and
    // "-2.5" gives -2. The ±9.2e18 limits lie just inside the qint64 range (about ±9.22e18), so
    // the conversion below only meets doubles that fit the type.
    const double d = lh::Val(v.toString());
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}
qint64 sum(qint64 a, qint64 b)
{
    qint64 r = 0;
    // __builtin_add_overflow reports overflow only when both operands share a sign, so a's sign
    // gives the direction: max + 1 gives max, and min + (-1) gives min.
    if (__builtin_add_overflow(a, b, &r))
        return a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

// A New box selects what it holds as it takes the focus (the opening, Tab,
// a refusal sending the clerk back; a click once released, as every number
// box), so the first key typed replaces the "$0" it opens with instead of
// joining it.
class NewValueBox : public FormattedBox {
public:
    explicit NewValueBox(QWidget* parent) : FormattedBox(FormattedBox::Number, parent) {}

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        // The base handler runs first, so the selection below is made on the text it leaves for
        // editing.
        FormattedBox::focusInEvent(e); // shows the value as it is edited
        // A mouse click is left to place the caret where the clerk clicked.
        if (e->reason() != Qt::MouseFocusReason)
            selectAll();
    }
};
} // namespace

// Lays out the two frames row by row, then the date row and the two buttons. Nothing is read here:
// parcel, group and year are set afterwards.
frmExoneration::frmExoneration(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExoneration"));
    setWindowTitle(QStringLiteral("Exoneration"));
    lh::OpenWithFirstFocus(this);
    auto* top = new QVBoxLayout(this);
    const char* frames[] = {"Fair Market", "Taxable"};
    const char* rows[] = {"Land", "Building", "Total"};
    for (int f = 0; f < 2; ++f) {
        auto* box = new QGroupBox(QString::fromLatin1(frames[f]), this);
        box->setObjectName(f == 0 ? QStringLiteral("fraFairMarket") : QStringLiteral("fraTaxable"));
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel(QStringLiteral("Current"), box), 0, 1);
        g->addWidget(new QLabel(QStringLiteral("New"), box), 0, 2);
        for (int r = 0; r < 3; ++r) {
            // Box index is the frame times three plus the row. Fair Market Building is 0*3+1 = 1
            // and Taxable Total is 1*3+2 = 5. ExonerationValueName and the request's arrays use
            // the same index.
            const int i = f * 3 + r;
            g->addWidget(new QLabel(QString::fromLatin1(rows[r]), box), r + 1, 0);
            current_[size_t(i)] = new FormattedBox(FormattedBox::Number, box);
            current_[size_t(i)]->setObjectName(QStringLiteral("txtCurrentNum%1").arg(i));
            current_[size_t(i)]->SetFormats(kDisplay, kEdit);
            current_[size_t(i)]->setReadOnly(true);
            // Read from the bills, not typed: no Tab stop, so Tab goes from
            // New box to New box in reading order.
            current_[size_t(i)]->setFocusPolicy(Qt::ClickFocus);
            new_[size_t(i)] = new NewValueBox(box);
            new_[size_t(i)]->setObjectName(QStringLiteral("txtNewNum%1").arg(i));
            new_[size_t(i)]->SetFormats(kDisplay, kEdit);
            // Whole dollars: text that is none is kept as typed and named so.
            lh::TakesEntry(new_[size_t(i)], lh::Takes::Amount, [this, i](const QString&) {
                return new_[size_t(i)]->Valid()
                           ? std::nullopt
                           : std::optional<QString>(QStringLiteral("Please enter a whole dollar amount in %1.").arg(lh::engine::ExonerationValueName(i)));
            });
            new_[size_t(i)]->setAlignment(Qt::AlignRight);
            new_[size_t(i)]->setAccessibleName(lh::engine::ExonerationValueName(i));
            // The new totals follow from the values above them: shown, not typed.
            if (i % 3 == 2)
                lh::SetReadOnlyBox(new_[size_t(i)]);
            current_[size_t(i)]->setAlignment(Qt::AlignRight);
            SetFocusColors(new_[size_t(i)]);
            g->addWidget(current_[size_t(i)], r + 1, 1);
            g->addWidget(new_[size_t(i)], r + 1, 2);
            // Every New box, totals included, reports its changes to newValueChanged. The summing_
            // flag there stops the totals' own updates from starting another pass.
            connect(new_[size_t(i)], &FormattedBox::Changed, this, &frmExoneration::newValueChanged);
        }
        top->addWidget(box);
    }
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Effective Date"), this));
    date_ = new FormattedBox(FormattedBox::Date, this);
    date_->setObjectName(QStringLiteral("EffectiveDate"));
    date_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);
    SetFocusColors(date_);
    dateRow->addWidget(date_, 1);
    top->addLayout(dateRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* accept = new QPushButton(QStringLiteral("Accept"), this);
    accept->setObjectName(QStringLiteral("btnAccept"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &frmExoneration::btnAccept_Click);
    connect(cancel, &QPushButton::clicked, this, &frmExoneration::btnCancel_Click);
    DisableCloseButton(this);
}

void frmExoneration::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events, sent by the window system when the window appears again, leave the
    // clerk's entries alone. Only a show the program requests resets the dialog.
    if (e->spontaneous())
        return;
    RunHandler(this, QStringLiteral("Form_Activate"), [this] { Form_Activate(); });
}

void frmExoneration::Form_Activate()
{
    // Reset on each showing, so Entered reports only what happened since this showing.
    entered_ = false;
    showCurrent();
    // The totals 2 and 5 are not set here; they are read-only and hold what newValueChanged
    // computes from these four.
    for (int i : {0, 1, 3, 4})
        new_[size_t(i)]->SetValue(0);
    date_->SetValue(lh::Today());
}

void frmExoneration::showCurrent()
{
    // shown_ keeps exactly what was displayed. Accept sends it in the request and to
    // EnterExoneration, so a change made elsewhere after this read is caught when writing.
    shown_ = lh::engine::CurrentExonerationValues(parId_, taxGroupId_, fiscalYear_, ProgramDatabase());
    for (int i = 0; i < 6; ++i)
        current_[size_t(i)]->SetValue(shown_[size_t(i)]);
}

void frmExoneration::newValueChanged()
{
    // Setting the totals below raises Changed on them, which calls back here; the flag ends that
    // second pass at once.
    if (summing_)
        return;
    summing_ = true;
    auto number = [this](int i) {
        const QVariant v = new_[size_t(i)]->Value();
        // An invalid or empty box counts 0, so land 1500 with an empty building gives a total of
        // 1500.
        return new_[size_t(i)]->Valid() && !lh::IsNull(v) ? wholeDollars(v) : qint64(0);
    };
    new_[2]->SetValue(sum(number(0), number(1)));
    new_[5]->SetValue(sum(number(3), number(4)));
    summing_ = false;
}

void frmExoneration::btnCancel_Click()
{
    // entered_ is left as it was; the caller reads UserCanceled.
    UserCanceled = true;
    hide();
}

// Esc and any other reject path go through Cancel, so UserCanceled is set.
void frmExoneration::reject() { btnCancel_Click(); }

void frmExoneration::btnAccept_Click()
{
    using namespace lh::engine;
    // What was typed that is no amount or no date, named first.
    if (!lh::EntriesTaken(this, windowTitle()))
        return;
    ExonerationRequest req;
    req.parId = parId_;
    req.taxGroupId = taxGroupId_;
    req.fiscalYear = fiscalYear_;
    for (int i = 0; i < 6; ++i) {
        FormattedBox* b = new_[size_t(i)];
        // All six boxes are required, totals included. The first empty or invalid one in index
        // order is refused, with the focus put on it.
        if (!b->Valid() || b->IsEmpty()) {
            lh::RefuseAtBox(b, QStringLiteral("Please enter a whole dollar amount in %1.").arg(ExonerationValueName(i)), windowTitle());
            return;
        }
        req.newValues[size_t(i)] = wholeDollars(b->Value());
    }
    // The texts of the replaced values come from shown_, the values displayed, not from a fresh
    // read.
    req.oldValueTexts = ExonerationValueTexts(shown_);
    const QVariant d = date_->Value();
    if (!date_->Valid() || lh::IsNull(d)) {
        lh::RefuseAtBox(date_, QStringLiteral("Please enter the Effective Date (mm/dd/yyyy)."), windowTitle());
        return;
    }
    // DateOnly drops any time of day from the date typed.
    req.effectiveDate = lh::DateOnly(d.toDateTime());
    BrennaFunctions bf;
    // The note's heading line carries today's date, not the effective date.
    req.enteredLine = QStringLiteral("Exoneration Entered: ") +
                      bf.FancyDate(QVariant(lh::Today()), true, true, true, true, false);

    RunHandler(this, QStringLiteral("btnAccept_Click"), [&] {
        lh::db::Connection& db = ProgramDatabase();
        // The value check comes first and gives the offending box's index, so the refusal puts the
        // focus on that New box.
        if (const auto problem = CheckExonerationValues(req, db)) {
            lh::RefuseAtBox(new_[size_t(problem->index)], problem->text, windowTitle());
            return;
        }
        // The bills' own check: only Allowed goes on to the question, and any other result falls
        // through to the refusal below.
        ExonerationCheck check = CheckExoneration(parId_, taxGroupId_, fiscalYear_, db);
        if (check == ExonerationCheck::Allowed) {
            // No is the default button; any answer but Yes leaves the dialog open and writes
            // nothing.
            if (lh::MsgBox(QStringLiteral("This action will replace the values of every bill of this Parcel for this Tax "
                                          "Group and Fiscal Year and figure their taxes again.\r\n\r\nAre you sure this "
                                          "is the action you wish to take?"),
                           lh::vbYesNoCancel | lh::vbQuestion | lh::vbDefaultButton2,
                           QStringLiteral("Enter Exoneration?")) != lh::vbYes)
                return;
            // When the step succeeds, the write's outcome replaces check. A step not ending in
            // vbOK returns with the dialog open and the typed values kept.
            if (RunDataStep(kEnterExoneration, [&] { check = EnterExoneration(req, shown_, db); }) != lh::vbOK)
                return;
        }
        // Anything but Entered is reported and the dialog stays open, whether it came from the
        // first check or from the write.
        if (check != ExonerationCheck::Entered) {
            // Changed elsewhere: the values as stored now, the new ones typed kept.
            if (check == ExonerationCheck::ChangedElsewhere)
                showCurrent();
            lh::MsgBox(ExonerationRefusalText(check), lh::vbOKOnly | lh::vbCritical,
                       QStringLiteral("Can't Enter Exoneration"));
            return;
        }
        // Set before hiding, so the caller sees Entered true once ShowModal returns.
        entered_ = true;
        hide();
    });
}
