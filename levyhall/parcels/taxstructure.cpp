/*
 * Builds three record screens on RecordScreen: tax types, tax groups and receipt counters. Each
 * lays out controls in a grid on Body() and binds them to fields of its main data source. The
 * three screens share helpers in the unnamed namespace: one to build the screen setup, one to veto
 * the navigator's Delete while a count query finds referencing rows, and one to veto Save with a
 * message at the offending box. The navigator's DeleteRecord, CheckFields and BeforeAdd signals
 * drive the handlers, which run through RunHandler under the handler's name. Tax types opens tax
 * groups modally and then re-reads its group list. Tax groups opens receipt counters on the
 * group's counter through the SearchID property, then re-reads and returns to the same group.
 */
#include "levyhall/parcels/taxstructure.h"

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/posting.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/screenregistry.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "platform/ui/tabstops.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the label an objectName so hosts and tests can find it by name.
QLabel* label(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Focus colors are optional because the receipt counters screen builds its plain text boxes
// without them.
QLineEdit* textBox(const QString& name, QWidget* parent, bool focusColors)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    if (focusColors)
        SetFocusColors(t);
    return t;
}

// The number of rows that still point at the current record; 0 when there
// is no current record.
long references(RecordScreen* screen, const lh::db::SqlText& countSql)
{
    // Reads the current row of the screen's own main recordset, so the count always concerns the
    // record the navigator is showing.
    lh::db::Recordset& rs = screen->daoMain()->recordset();
    // An empty recordset or one positioned before the first or after the last row has no ID to
    // count against, so Delete is never refused in that state.
    if (rs.isEmpty() || rs.bof() || rs.eof())
        return 0;
    const QVariant id = rs.value(QStringLiteral("ID"));
    // The record's ID fills the single "?" of the count query, which runs on ProgramDatabase();
    // the first value comes back as text and goes through lh::Val. For example, a result of "3"
    // gives 3, which refuses the delete.
    return long(lh::Val(GSV(countSql, ProgramDatabase(), {id}).toString()));
}

// Registers the widget for the field in the bound-field set kept for this data source, so the
// navigator loads and writes it with the record.
void bind(lh::db::DataSource* src, QWidget* w, const QString& field) { KonBoundFields::of(src)->bind(w, field); }

// The three screens differ in their table and caption, and in the close box.
RecordScreenSetup structureSetup(const lh::db::SqlText& source, const QString& table, const QString& caption, const QString& recordName,
                                 bool closeBox)
{
    // Every structure screen gets both the Add and Delete buttons; only the source, table,
    // caption, record name and close box vary.
    RecordScreenSetup s;
    s.recordSource = source;
    s.tableName = table;
    s.caption = caption;
    s.recordName = recordName;
    s.deleteButton = true;
    s.addButton = true;
    s.closeBox = closeBox;
    return s;
}

// The navigator's Delete: refused with the screen's message while rows
// still point at the record; otherwise the navigator asks as usual.
void refuseIfReferenced(RecordScreen* screen, const lh::db::SqlText& countSql, const QString& message, const QString& title,
                        int icon)
{
    // Any count above zero refuses the delete, so a single referencing row is enough. The message
    // is shown first, and then the NO reply cancels the navigator's delete.
    if (references(screen, countSql) > 0) {
        lh::MsgBox(message, lh::vbOKOnly | icon, title);
        screen->KON1()->SetReply(QStringLiteral("NO"));
    }
}

// The navigator's Save of a value the record cannot keep: refused with the
// problem's text (which names the box), the focus on the box, before any
// field is written.
bool refuseOnSave(RecordScreen* screen, QWidget* box, const std::optional<QString>& problem)
{
    // With no problem the function returns false and leaves the reply alone, so the caller goes on
    // to the next box and Save proceeds.
    if (!problem)
        return false;
    // Returning true tells the caller to stop, so only the first box with a problem is reported
    // and focused.
    screen->KON1()->SetReply(QStringLiteral("NO"));
    lh::RefuseAtBox(box, *problem, screen->windowTitle());
    return true;
}

} // namespace

// ---- tax types -------------------------------------------------------------------------------

RecordScreenSetup frmTaxTypes::ScreenSetup()
{
    // The tax types are listed in order of their Type text; this screen is the only one of the
    // three with a close box.
    return structureSetup("Select * From TaxTypes Order by Type", QStringLiteral("TaxTypes"),
                          QStringLiteral("Tax Types"), QStringLiteral("tax type"), true);
}

// ScreenSetup is static so it can be built before the RecordScreen base is constructed with it.
frmTaxTypes::frmTaxTypes(QWidget* parent) : RecordScreen(QStringLiteral("frmTaxTypes"), ScreenSetup(), parent)
{
    // A separate read-only source owned by this screen feeds the Tax Group list; it is never
    // written through this screen.
    daoTaxGroups_ = new lh::db::DataSource(this);
    daoTaxGroups_->setObjectName(QStringLiteral("daoTaxGroups"));
    daoTaxGroups_->setRecordSource("TaxGroups");
    daoTaxGroups_->setReadOnly(true);

    QWidget* b = Body();
    txtType_ = textBox(QStringLiteral("txtType"), b, true);
    cboTaxGroup_ = new DataCombo(b);
    cboTaxGroup_->setObjectName(QStringLiteral("cboTaxGroup"));
    // The list shows GroupName and stores the chosen row's ID, which the binding below writes to
    // the TaxGroupID field.
    cboTaxGroup_->SetRowSource(daoTaxGroups_, QStringLiteral("GroupName"), QStringLiteral("ID"));
    txtDiscount_ = new FormattedBox(FormattedBox::Number, b);
    txtDiscount_->setObjectName(QStringLiteral("txtDiscountPercent"));
    // The percentages are stored as whole percent: the "%" is a sign, not a scaling.
    txtDiscount_->SetFormats(QStringLiteral("##,###0.00 \\%;##,###0.00 \\%;Null"), QStringLiteral("0.00"));
    SetFocusColors(txtDiscount_);
    txtPenalty_ = new FormattedBox(FormattedBox::Number, b);
    txtPenalty_->setObjectName(QStringLiteral("txtPenaltyPercent"));
    txtPenalty_->SetFormats(QStringLiteral("##,###0.00 \\%;##,###0.00 \\%;Null"), QStringLiteral("#0.00"));
    SetFocusColors(txtPenalty_);
    txtReportTitle_ = textBox(QStringLiteral("txtReportTitle"), b, true);
    chkDisabled_ = new QCheckBox(QStringLiteral("Disabled"), b);
    chkDisabled_->setObjectName(QStringLiteral("chkDisabled"));
    btnBuildTaxGroups_ = new QPushButton(QStringLiteral("Tax Groups..."), b);
    btnBuildTaxGroups_->setObjectName(QStringLiteral("btnBuildTaxGroups"));

    // Column 1 takes the spare width, and the empty row 6 takes the spare height, so the fields
    // stay packed at the top.
    auto* g = new QGridLayout(b);
    g->addWidget(label(QStringLiteral("Tax Type"), QStringLiteral("lblType"), b), 0, 0);
    g->addWidget(txtType_, 0, 1, 1, 2);
    g->addWidget(label(QStringLiteral("Tax Group"), QStringLiteral("lblTaxGroup"), b), 1, 0);
    g->addWidget(cboTaxGroup_, 1, 1);
    g->addWidget(btnBuildTaxGroups_, 1, 2);
    g->addWidget(label(QStringLiteral("Discount %"), QStringLiteral("lblDiscountPercent"), b), 2, 0);
    g->addWidget(txtDiscount_, 2, 1);
    g->addWidget(label(QStringLiteral("Penalty %"), QStringLiteral("lblPenaltyPercent"), b), 3, 0);
    g->addWidget(txtPenalty_, 3, 1);
    g->addWidget(label(QStringLiteral("Report Title"), QStringLiteral("lblReportTitle"), b), 4, 0);
    g->addWidget(txtReportTitle_, 4, 1, 1, 2);
    g->addWidget(chkDisabled_, 5, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(6, 1);

    lh::db::DataSource* src = daoMain();
    bind(src, txtType_, QStringLiteral("Type"));
    bind(src, cboTaxGroup_, QStringLiteral("TaxGroupID"));
    bind(src, txtDiscount_, QStringLiteral("DiscountPercent"));
    bind(src, txtPenalty_, QStringLiteral("PenaltyPercent"));
    bind(src, txtReportTitle_, QStringLiteral("ReportTitle"));
    bind(src, chkDisabled_, QStringLiteral("Disabled"));

    // Each handler runs through RunHandler under its event name rather than being called directly.
    connect(btnBuildTaxGroups_, &QPushButton::clicked, this,
            [this] { RunHandler(this, QStringLiteral("btnBuildTaxGroups_Click"), [this] { btnBuildTaxGroups_Click(); }); });
    connect(KON1(), &KON::DeleteRecord, this,
            [this](const KonIdField&) { RunHandler(this, QStringLiteral("KON1_DeleteRecord"), [this] { deleteRecord(); }); });
    // When the navigator starts a new record, the cursor goes to the Tax Type box.
    connect(KON1(), &KON::BeforeAdd, this, [this] { txtType_->setFocus(); });
    // Checked before the navigator writes any field: the box keeps what was typed.
    connect(KON1(), &KON::CheckFields, this, [this](const KonIdField&) {
        // A handler that fails (RunHandler returns false) also refuses the save, so an error
        // inside the check cannot let the record be written.
        if (!RunHandler(this, QStringLiteral("KON1_CheckFields"), [this] { checkFields(); }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    resize(560, 360);
    // Tab moves from the Tax Group list to its button and then to Discount %, so the button sits
    // between the two in tab order.
    lh::SetTabOrder({cboTaxGroup_, btnBuildTaxGroups_, txtDiscount_});
}

void frmTaxTypes::FirstActivation() { txtType_->setFocus(); }

void frmTaxTypes::checkFields()
{
    // A percentage out of range would price the type's bills below zero or
    // stop them from being priced at all: refused, naming its box.
    using lh::engine::TaxTypePercent;
    // Discount is checked before Penalty, so when both are out of range, the Discount % box is the
    // one refused and focused.
    const std::pair<FormattedBox*, TaxTypePercent> boxes[] = {{txtDiscount_, TaxTypePercent::Discount},
                                                              {txtPenalty_, TaxTypePercent::Penalty}};
    for (const auto& [box, which] : boxes)
        if (refuseOnSave(this, box, lh::engine::TaxTypePercentProblem(which, box->Value())))
            return;
}

void frmTaxTypes::deleteRecord()
{
    // A tax type is in use once any bill in AssessedValues carries its ID.
    refuseIfReferenced(this, "Select Count(*) from AssessedValues Where TaxTypeID = ?",
                       QStringLiteral("Sorry, But this Tax Type has beed used. \r\n\r\nIt can not be deleted"),
                       QStringLiteral("Can't Delete a Tax Type that is in Use"), lh::vbExclamation);
}

void frmTaxTypes::btnBuildTaxGroups_Click()
{
    // The tax groups screen is opened by name through the registry and runs modally, so the next
    // line runs only after it closes.
    Screens::ShowModal(QStringLiteral("frmTaxGroups"));
    // Refreshing the group source afterwards makes the Tax Group list offer groups added or
    // renamed on that screen.
    daoTaxGroups_->refresh();
}

// ---- tax groups ------------------------------------------------------------------------------

RecordScreenSetup frmTaxGroups::ScreenSetup()
{
    // Groups are ordered by name and have no close box; the receipt counters screen below has none
    // either.
    return structureSetup("Select * From TaxGroups Order by GroupName", QStringLiteral("TaxGroups"),
                          QStringLiteral("Tax Groups"), QStringLiteral("tax group"), false);
}

frmTaxGroups::frmTaxGroups(QWidget* parent) : RecordScreen(QStringLiteral("frmTaxGroups"), ScreenSetup(), parent)
{
    daoReceiptCounters_ = new lh::db::DataSource(this);
    daoReceiptCounters_->setObjectName(QStringLiteral("daoReceiptCounters"));
    // coalesce turns a Null InterimCounter into 0, so both unflagged and Null counters are
    // offered, while interim counters never appear in the group's list.
    daoReceiptCounters_->setRecordSource(
        "Select * From ReceiptCounters Where coalesce(InterimCounter,0)=0 Order by [Name] ");
    daoReceiptCounters_->setReadOnly(true);

    QWidget* b = Body();
    txtGroupName_ = textBox(QStringLiteral("txtGroupName"), b, true);
    txtReportLine1_ = textBox(QStringLiteral("txtReportLine1"), b, true);
    txtReportLine2_ = textBox(QStringLiteral("txtReportLine2"), b, true);
    cboReceiptCounter_ = new DataCombo(b);
    cboReceiptCounter_->setObjectName(QStringLiteral("cboReceiptCounter"));
    // The list shows the counter's Name and stores its ID in ReceiptCounterID.
    cboReceiptCounter_->SetRowSource(daoReceiptCounters_, QStringLiteral("Name"), QStringLiteral("ID"));
    btnBuildReceiptCounter_ = new QPushButton(QStringLiteral("Receipt Counters..."), b);
    btnBuildReceiptCounter_->setObjectName(QStringLiteral("btnBuildReceiptCounter"));

    auto* g = new QGridLayout(b);
    g->addWidget(label(QStringLiteral("Tax Group"), QStringLiteral("lblGroupName"), b), 0, 0);
    g->addWidget(txtGroupName_, 0, 1, 1, 2);
    g->addWidget(label(QStringLiteral("Report Title 1"), QStringLiteral("lblReportLine1"), b), 1, 0);
    g->addWidget(txtReportLine1_, 1, 1, 1, 2);
    g->addWidget(label(QStringLiteral("Report Title 2"), QStringLiteral("lblReportLine2"), b), 2, 0);
    g->addWidget(txtReportLine2_, 2, 1, 1, 2);
    g->addWidget(label(QStringLiteral("Receipt Counter"), QStringLiteral("lblReceiptCounter"), b), 3, 0);
    g->addWidget(cboReceiptCounter_, 3, 1);
    g->addWidget(btnBuildReceiptCounter_, 3, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);

    lh::db::DataSource* src = daoMain();
    bind(src, txtGroupName_, QStringLiteral("GroupName"));
    bind(src, txtReportLine1_, QStringLiteral("ReportLine1"));
    bind(src, txtReportLine2_, QStringLiteral("ReportLine2"));
    bind(src, cboReceiptCounter_, QStringLiteral("ReceiptCounterID"));

    connect(btnBuildReceiptCounter_, &QPushButton::clicked, this, [this] {
        RunHandler(this, QStringLiteral("btnBuildReceiptCounter_Click"), [this] { btnBuildReceiptCounter_Click(); });
    });
    connect(KON1(), &KON::DeleteRecord, this,
            [this](const KonIdField&) { RunHandler(this, QStringLiteral("KON1_DeleteRecord"), [this] { deleteRecord(); }); });
    connect(KON1(), &KON::BeforeAdd, this, [this] { txtGroupName_->setFocus(); });
    // The button follows the counter of the group shown, and the clerk's choice.
    connect(daoMain(), &lh::db::DataSource::currentChanged, this, &frmTaxGroups::enableCounterButton);
    connect(daoMain(), &lh::db::DataSource::refreshed, this, &frmTaxGroups::enableCounterButton);
    connect(daoMain(), &lh::db::DataSource::editModeChanged, this, &frmTaxGroups::enableCounterButton);
    connect(cboReceiptCounter_, &QComboBox::activated, this, &frmTaxGroups::enableCounterButton);
    // Called once here so the button already has the right state before any signal arrives.
    enableCounterButton();
    resize(560, 320);
}

void frmTaxGroups::FirstActivation() { txtGroupName_->setFocus(); }

void frmTaxGroups::enableCounterButton()
{
    const QVariant id = cboReceiptCounter_->BoundValue();
    // The button is enabled only when the bound value is non-null, valid and numerically above
    // zero. A group with counter 12 enables it; Null, an empty value or 0 disables it.
    btnBuildReceiptCounter_->setEnabled(!lh::IsNull(id) && id.isValid() && lh::Val(id.toString()) > 0);
}

void frmTaxGroups::deleteRecord()
{
    refuseIfReferenced(this, "Select Count(*) from TaxTypes Where TaxGroupID=?",
                       QStringLiteral("Sorry, but this Tax Group is in Use and CAN NOT be DELETED."),
                       QStringLiteral("Can't Delete Tax Group"), lh::vbCritical);
}

void frmTaxGroups::Update()
{
    // The groups are read again unless the group shown has unsaved edits,
    // which stay; the counters' list always.
    if (!HasUnsavedEdits())
        daoMain()->refresh();
    // The counter list is refreshed unconditionally, so counters added on the receipt counters
    // screen show up even while the group has unsaved edits.
    daoReceiptCounters_->refresh();
}

void frmTaxGroups::btnBuildReceiptCounter_Click()
{
    const QVariant counter = cboReceiptCounter_->BoundValue();
    // This applies the same test as enableCounterButton, so a click that arrives while the group
    // has no counter does nothing.
    if (lh::IsNull(counter) || lh::Val(counter.toString()) <= 0)
        return;
    // The registry may return no instance; in that case the clerk gets the registry's
    // not-available text and nothing opens.
    QWidget* counters = Screens::Instance(QStringLiteral("frmReceiptCounters"));
    if (!counters) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return;
    }
    // Setting the SearchID property calls frmReceiptCounters::SetCounterID, which loads that
    // screen if needed and moves it to this counter before it is shown.
    counters->setProperty("SearchID", counter);
    Screens::ShowModal(counters);

    // The current group's ID is taken before Update, because the refresh can move the recordset;
    // with no current row, the ID is an invalid QVariant.
    lh::db::Recordset& rs = daoMain()->recordset();
    const QVariant group = (rs.isEmpty() || rs.bof() || rs.eof()) ? QVariant() : rs.value(QStringLiteral("ID"));
    // After the refresh, the screen moves back to the remembered group when there was one.
    // RecordSetReposition then runs in either case, so the navigator shows wherever the recordset
    // ended up.
    Update();
    if (group.isValid())
        FindKey(group);
    KON1()->RecordSetReposition();
}

// ---- receipt counters ------------------------------------------------------------------------

RecordScreenSetup frmReceiptCounters::ScreenSetup()
{
    // Counters are listed by name; unlike the tax groups' list, interim counters are included.
    return structureSetup("Select * From ReceiptCounters Order by [name]",
                          QStringLiteral("ReceiptCounters"), QStringLiteral("Receipt Counters"), QStringLiteral("receipt counter"), false);
}

frmReceiptCounters::frmReceiptCounters(QWidget* parent)
    : RecordScreen(QStringLiteral("frmReceiptCounters"), ScreenSetup(), parent)
{
    QWidget* b = Body();
    // The name and fiscal sub-year boxes are built without focus colors, unlike the text boxes on
    // the other two screens.
    auto* txtName = textBox(QStringLiteral("txtName"), b, false);
    auto* frame = new QGroupBox(QStringLiteral("Interim"), b);
    frame->setObjectName(QStringLiteral("fraInterim"));
    auto* chkInterim = new QCheckBox(QStringLiteral("Interim Stamp"), frame);
    chkInterim->setObjectName(QStringLiteral("chkInterimCounter"));
    auto* txtYear = new FormattedBox(FormattedBox::Number, frame);
    txtYear->setObjectName(QStringLiteral("txtFiscalYear"));
    // The format pads the fiscal year to four digits, and the stamp number below to six.
    txtYear->SetFormats(QStringLiteral("0000;;0000"), QStringLiteral("0000"));
    auto* txtSubYear = textBox(QStringLiteral("txtFiscalSubYear"), frame, false);
    auto* txtNext = new FormattedBox(FormattedBox::Number, b);
    txtNext->setObjectName(QStringLiteral("txtNextStampNumber"));
    txtNext->SetFormats(QStringLiteral("000000;;000000"), QStringLiteral("000000"));

    // The interim check box and the fiscal year fields get their own grid inside the group box,
    // which then spans both columns of the outer grid.
    auto* f = new QGridLayout(frame);
    f->addWidget(chkInterim, 0, 0, 1, 2);
    f->addWidget(label(QStringLiteral("Fiscal Year"), QStringLiteral("lblFiscalYear"), frame), 1, 0);
    f->addWidget(txtYear, 1, 1);
    f->addWidget(label(QStringLiteral("Fiscal Sub Year"), QStringLiteral("lblFiscalSubYear"), frame), 2, 0);
    f->addWidget(txtSubYear, 2, 1);
    auto* g = new QGridLayout(b);
    g->addWidget(label(QStringLiteral("Name"), QStringLiteral("lblName"), b), 0, 0);
    g->addWidget(txtName, 0, 1);
    g->addWidget(frame, 1, 0, 1, 2);
    g->addWidget(label(QStringLiteral("Next Stamp Number"), QStringLiteral("lblNextStampNumber"), b), 2, 0);
    g->addWidget(txtNext, 2, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);

    lh::db::DataSource* src = daoMain();
    bind(src, txtName, QStringLiteral("Name"));
    bind(src, chkInterim, QStringLiteral("InterimCounter"));
    bind(src, txtYear, QStringLiteral("FiscalYear"));
    bind(src, txtSubYear, QStringLiteral("FiscalSubYear"));
    bind(src, txtNext, QStringLiteral("NextStampNumber"));

    connect(KON1(), &KON::DeleteRecord, this,
            [this](const KonIdField&) { RunHandler(this, QStringLiteral("KON1_DeleteRecord"), [this] { deleteRecord(); }); });
    // The counter hands out its Next Stamp Number as a receipt number: a
    // whole number from 1 to the highest receipt number, the one range the
    // box names, for text it cannot read as for a number out of range.
    const QString nextTakes = QStringLiteral("%1 takes a whole number from 1 to %2.")
                                  .arg(QStringLiteral("%1"), lh::Format(lh::engine::PaymentPosting::kLastReceiptNumber, QStringLiteral("#,##0")));
    // WordEntry receives a builder that fills the box's caption into the same text, so unreadable
    // input gets the same message as a number out of range.
    lh::WordEntry(txtNext, [nextTakes](const QString& caption) { return std::optional<QString>(nextTakes.arg(caption)); });
    // Checked before the navigator writes any field: the box keeps what was typed.
    connect(KON1(), &KON::CheckFields, this, [this, txtNext, nextTakes](const KonIdField&) {
        if (!RunHandler(this, QStringLiteral("KON1_CheckFields"), [&] {
                // ReceiptNumberOf returns no value when the box does not hold an acceptable
                // receipt number; only then is a problem text built, with the caption falling back
                // to "Next Stamp Number".
                const std::optional<qint64> next = lh::engine::PaymentPosting::ReceiptNumberOf(txtNext->Value());
                refuseOnSave(this, txtNext,
                             next ? std::nullopt : std::optional<QString>(nextTakes.arg(lh::BoxCaption(txtNext, QStringLiteral("Next Stamp Number")))));
            }))
            KON1()->SetReply(QStringLiteral("NO"));
    });
    resize(520, 380);
}

void frmReceiptCounters::SetCounterID(const QVariant& id)
{
    // The ID is stored first so the SearchID property reads it back; loading comes before FindKey,
    // so the search runs on a loaded recordset.
    SetSearchID(id);
    RunHandler(this, QStringLiteral("SearchID"), [&] {
        if (!Loaded())
            Form_Load();
        FindKey(id);
    });
}

void frmReceiptCounters::deleteRecord()
{
    // A counter is in use once any tax group carries its ID in ReceiptCounterID, including a
    // counter flagged interim.
    refuseIfReferenced(this, "Select Count(*) from TaxGroups Where ReceiptCounterID=?",
                       QStringLiteral("This Receipt Counter has a Tax Group Assigned to it.\r\n\r\n"
                                      "It can NOT be deleted."),
                       QStringLiteral("Can't Delete Receipt Counter"), lh::vbCritical);
}
