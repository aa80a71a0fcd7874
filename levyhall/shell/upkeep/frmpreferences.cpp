/*
 * Shows and saves the preferences in a modal three-tab dialog. The tax-collector and bank boxes
 * are kept in the program's settings, and the backup and update options in the database's
 * Preferences table. The constructor builds the controls, loads the stored values into `shown_`
 * and fills the boxes with them. Accept checks the boxes, then passes `shown_` and the typed
 * values to savePreferenceValues. That function writes only the table columns whose boxes differ,
 * and only if the database still holds what was shown; the settings are written inside the same
 * transaction. When the save is refused, showChangedElsewhere resets the refused boxes and
 * `shown_`, so the next Accept compares against what is stored now.
 */
#include "levyhall/shell/upkeep/frmpreferences.h"

#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "platform/db/declaredwrites.h"
#include "platform/db/definitions.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/shownrow.h"
#include "platform/db/values.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "platform/settings/settings.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"
#include "toolvane/formstate.h"

#include <QCheckBox>
#include <algorithm>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace upkeep {

namespace {

// An invalid variant and one that lh::IsNull reports as null both become an empty QString; any
// other value goes through toString.
QString text(const QVariant& v) { return (!v.isValid() || lh::IsNull(v)) ? QString() : v.toString(); }

// An emptied (or unreadable) box stores its default; otherwise the number,
// kept between `minimum` and `maximum`.
int number(const QString& s, int fallback, int minimum, int maximum = 2147483647)
{
    bool ok = false;
    // Text that is not a whole number, such as "1.5" or "abc", fails toLongLong and returns
    // `fallback`. Only surrounding spaces are forgiven, so " 42 " gives 42.
    const qlonglong n = s.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // Clamping in qlonglong before narrowing keeps a huge entry from wrapping. For example,
    // number("150", 99, 0, 99) gives 99 and number("-3", 7, 1) gives 1.
    return int(std::clamp<qlonglong>(n, minimum, maximum));
}

} // namespace

// Every settings read and write and every error title in this file goes through this application.
const lh::SettingsApp& preferencesApp() { return lh::stored::Program; }

namespace {

// The dialog's per-user settings and the values they hold (all of the one
// section, written in one write).
struct SettingField {
    const lh::Setting& setting;
    // A pointer to a PreferenceValues member, so load and save can both loop over kSettingFields
    // with `v.*f.value` instead of naming each field twice.
    QString PreferenceValues::*value;
};
// The order here is the order of the list given to SaveSettings and of the `before` copy used to
// restore it. An entry added here is both loaded and saved.
const SettingField kSettingFields[] = {
    {lh::stored::DefaultDistrict, &PreferenceValues::DefaultDistrict},
    {lh::stored::BankName, &PreferenceValues::BankName},
    {lh::stored::BankAccount, &PreferenceValues::BankAccount},
    {lh::stored::CollectorTitle, &PreferenceValues::tcTitle},
    {lh::stored::CollectorAddress1, &PreferenceValues::tcAddr1},
    {lh::stored::CollectorAddress2, &PreferenceValues::tcAddr2},
    {lh::stored::CollectorHours1, &PreferenceValues::tcHours1},
    {lh::stored::CollectorHours2, &PreferenceValues::tcHours2},
    {lh::stored::CollectorPhone, &PreferenceValues::tcPhone},
};

// The dialog's columns of the Preferences table: whether the clerk changed
// its box, and the value it stores.
struct PreferenceColumn {
    // The name serves as the database column, as the key in `PreferenceValues::read` and in the
    // ShownRow change.
    const char* column;
    // Compares the raw box text, so "7" and "07" count as a change even though both store 7.
    bool (*changed)(const PreferenceValues& shown, const PreferenceValues& typed);
    // Converts the typed value to what is stored; the two number columns store an int, not the
    // text.
    QVariant (*value)(const PreferenceValues& typed);
};
// showChangedElsewhere lists the same six column names. A column added here without a Box there
// would be refused without its box being reset.
const PreferenceColumn kPreferenceColumns[] = {
    {"SilentDBUpdate", [](const PreferenceValues& a, const PreferenceValues& b) { return a.SilentDBUpdate != b.SilentDBUpdate; },
     [](const PreferenceValues& v) { return QVariant(v.SilentDBUpdate); }},
    {"SilentReportUpdate",
     [](const PreferenceValues& a, const PreferenceValues& b) { return a.SilentReportUpdate != b.SilentReportUpdate; },
     [](const PreferenceValues& v) { return QVariant(v.SilentReportUpdate); }},
    {"BackupPath", [](const PreferenceValues& a, const PreferenceValues& b) { return a.BackupPath != b.BackupPath; },
     [](const PreferenceValues& v) { return QVariant(v.BackupPath); }},
    {"ReportPath", [](const PreferenceValues& a, const PreferenceValues& b) { return a.ReportPath != b.ReportPath; },
     [](const PreferenceValues& v) { return QVariant(v.ReportPath); }},
    {"KeepBackupCopiesForDays",
     [](const PreferenceValues& a, const PreferenceValues& b) { return a.KeepBackupCopiesForDays != b.KeepBackupCopiesForDays; },
     [](const PreferenceValues& v) { return QVariant(number(v.KeepBackupCopiesForDays, 7, 1)); }},
    {"Backuphours", [](const PreferenceValues& a, const PreferenceValues& b) { return a.Backuphours != b.Backuphours; },
     [](const PreferenceValues& v) { return QVariant(number(v.Backuphours, 12, 0)); }},
};

} // namespace

PreferenceValues loadPreferenceValues(lh::db::Connection& db)
{
    PreferenceValues v;
    const lh::SettingsApp& app = preferencesApp();
    for (const SettingField& f : kSettingFields)
        v.*f.value = lh::GetSetting(app, f.setting);
    v.BackupPath = text(GetPreference(QStringLiteral("BackupPath"), QString(), db));
    v.ReportPath = text(GetPreference(QStringLiteral("ReportPath"), QString(), db));
    // The defaults "7" and "12" match the PreferenceValues defaults and the fallbacks in
    // kPreferenceColumns.
    v.KeepBackupCopiesForDays = text(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QStringLiteral("7"), db));
    v.Backuphours = text(GetPreference(QStringLiteral("Backuphours"), QStringLiteral("12"), db));
    v.SilentDBUpdate = lh::db::asFlag(GetPreference(QStringLiteral("SilentDBUpdate"), false, db));
    v.SilentReportUpdate = lh::db::asFlag(GetPreference(QStringLiteral("SilentReportUpdate"), false, db));
    // Without a row, `read` stays empty. The save then re-reads inside its transaction and inserts
    // a new row instead of comparing.
    if (const std::optional<lh::db::Row> row = ReadPreferencesRow(db))
        for (const PreferenceColumn& c : kPreferenceColumns)
            if (const int i = row->indexOf(QLatin1String(c.column)); i >= 0)
                v.read.insert(QLatin1String(c.column), row->value(i));
    return v;
}

PreferencesSaved savePreferenceValues(const PreferenceValues& shown, const PreferenceValues& typed, lh::db::Connection& db)
{
    const lh::SettingsApp& app = preferencesApp();
    // A copy, so the district can be normalised without touching `typed`, which the database
    // columns are still built from.
    PreferenceValues stored = typed;
    // "150" becomes "99", "abc" and "" become "99", "-5" becomes "0", and " 07 " becomes "7".
    stored.DefaultDistrict = QString::number(number(typed.DefaultDistrict, 99, 0, 99));
    QList<QPair<lh::SettingAt, QString>> settings;
    for (const SettingField& f : kSettingFields)
        settings.append({f.setting, stored.*f.value});
    PreferencesSaved out;
    // All or nothing: the database's preferences in one transaction, the
    // settings in one write made inside it, before the commit. A failing
    // settings write rolls the preferences back; a failing commit puts the
    // settings back as they were.
    if (!db.isOpen() || !lh::db::tableExists(db, QStringLiteral("Preferences"))) {
        // This path passes all six columns, not only the changed ones, and never writes the
        // settings, so nothing the clerk typed is kept.
        QList<QPair<QString, QVariant>> all;
        for (const PreferenceColumn& c : kPreferenceColumns)
            all.append({QLatin1String(c.column), c.value(typed)});
        SetPreferences(all, db); // says why, before any transaction
        out.status = PreferencesSaved::NotSaved;
        return out;
    }
    // A snapshot of the settings as they are now, written back only when the commit fails after
    // SaveSettings succeeded.
    QList<QPair<lh::SettingAt, QString>> before;
    for (const auto& kv : settings)
        before.append({kv.first, lh::GetSetting(app, kv.first)});
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::SavePreferences);
    lh::db::Transaction tx(db);
    // Only the preferences whose boxes the clerk changed, each while the
    // file holds what its box showed.
    QList<const PreferenceColumn*> changed;
    // Only changed columns are added when missing, as Text of 255, before the row is read, so the
    // update or insert has a column to write.
    for (const PreferenceColumn& c : kPreferenceColumns)
        if (c.changed(shown, typed)) {
            changed << &c;
            if (!lh::db::fieldExists(db, QStringLiteral("Preferences"), QLatin1String(c.column)))
                AddFieldIfMissing(db, QStringLiteral("Preferences"), QLatin1String(c.column), int(lh::db::FieldType::Text), 255);
        }
    if (!changed.isEmpty()) {
        // The row is re-read inside the transaction, so the comparison sees what another
        // workstation may have saved since the dialog opened.
        if (const std::optional<lh::db::Row> row = ReadPreferencesRow(db)) {
            lh::db::ShownRow preferences(QStringLiteral("Preferences"), QStringLiteral("rowid"), row->value(QStringLiteral("rowid")));
            for (const PreferenceColumn* c : std::as_const(changed))
                preferences.change(QLatin1String(c->column), shown.read.value(QLatin1String(c->column)), c->value(typed));
            const lh::db::ShownCheck check = lh::db::CompareShown(db, preferences);
            if (!check.same()) {
                // The settings are not written on this path either. `stored` is reloaded before
                // SaveSettings runs, so its settings part is still the old one.
                out.status = PreferencesSaved::ChangedElsewhere;
                out.changed = check.changed;
                out.stored = loadPreferenceValues(db);
                return out;
            }
            lh::db::WriteShown(db, preferences);
        } else {
            // The file holds no row yet: none was there to change elsewhere.
            lh::db::ComparedAsShown(db);
            // The insert names only the changed columns, one quoted name and one placeholder each.
            // Unchanged ones are left to the table's own defaults.
            QList<lh::db::SqlText> columns;
            QVariantList values;
            for (const PreferenceColumn* c : std::as_const(changed)) {
                columns << lh::db::quoteName(QLatin1String(c->column));
                values << c->value(typed);
            }
            db.execute("Insert Into Preferences (" + lh::db::join(columns, ", ") + ") Values (" +
                           lh::db::placeholders(columns.size(), ", ") + ")",
                       values);
        }
    }
    // The settings are written after the database writes but before the commit, so a throwing
    // SaveSettings leaves the transaction uncommitted.
    lh::SaveSettings(app, settings);
    try {
        tx.commit();
    } catch (...) {
        try {
            // The restoring write's own failure is swallowed so that the commit's error is the one
            // rethrown.
            lh::SaveSettings(app, before);
        } catch (...) {
        }
        throw;
    }
    // `status` defaults to Saved.
    return out;
}

} // namespace upkeep

namespace {

// Passed to RunDataStep in accept to label the save.
const WriteAction kSavePreferences("frmPreferences/Accept", "saving the preferences");

QLineEdit* lineEdit(QWidget* parent, const QString& name, int index = -1)
{
    auto* e = new QLineEdit(parent);
    // An index makes the box one element of a control array, as txtAddress(0) and txtAddress(1);
    // otherwise it gets a plain object name.
    if (index >= 0)
        tv::setControlIndex(e, name, index);
    else
        e->setObjectName(name);
    return e;
}

// A box of a whole number from `lowest` to `highest`: what is typed stays
// as typed, and text that is no such number ("1.5", a number outside them)
// is named at Accept, never made into another number by keys left out (an
// emptied box stores its default).
void takesWholeNumber(QLineEdit* box, int lowest, int highest)
{
    lh::TakesEntry(box, lh::Takes::Number, [box, lowest, highest](const QString& caption) -> std::optional<QString> {
        bool ok = false;
        const qlonglong n = box->text().trimmed().toLongLong(&ok);
        // Empty text passes here, since the save stores the default. For a 0–99 box, "100" and
        // "1.5" both fail and get the WholeNumberText message.
        if (box->text().trimmed().isEmpty() || (ok && n >= lowest && n <= highest))
            return std::nullopt;
        return lh::WholeNumberText(caption, lowest, highest);
    });
}

QWidget* withSuffix(QWidget* box, const QString& suffix)
{
    // The stretch keeps a narrow box on the left, with its suffix label beside it.
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box);
    h->addWidget(new QLabel(suffix, w));
    h->addStretch();
    return w;
}

} // namespace

frmPreferences::frmPreferences(lh::db::Connection& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setUsesScrollButtons(false); // all three tabs in view

    // Tab 0: the tax collector, printed on the bills.
    auto* tab0 = new QWidget;
    auto* f0 = new QFormLayout(tab0);
    txtTitle = lineEdit(tab0, QStringLiteral("txtTitle"));
    for (int i = 0; i < 2; ++i)
        txtAddress << lineEdit(tab0, QStringLiteral("txtAddress"), i);
    for (int i = 0; i < 2; ++i)
        txtHours << lineEdit(tab0, QStringLiteral("txtHours"), i);
    txtPhone = lineEdit(tab0, QStringLiteral("txtPhone"));
    // A one-element array, so the district box carries index 0 like the form's control.
    txtNum << lineEdit(tab0, QStringLiteral("txtNum"), 0);
    // A district number has two digits: 0 to 99.
    takesWholeNumber(txtNum[0], 0, 99);
    txtNum[0]->setMaximumWidth(80);
    f0->addRow(QStringLiteral("Title"), txtTitle);
    f0->addRow(QStringLiteral("Address 1"), txtAddress[0]);
    f0->addRow(QStringLiteral("Address 2"), txtAddress[1]);
    f0->addRow(QStringLiteral("Hours"), txtHours[0]);
    f0->addRow(QStringLiteral("Hours"), txtHours[1]);
    f0->addRow(QStringLiteral("Phone / Fax"), txtPhone);
    // An empty suffix still wraps the box, so its capped width stays on the left like the days and
    // hours rows.
    f0->addRow(QStringLiteral("Default District"), withSuffix(txtNum[0], QString()));
    SSTab1->addTab(tab0, QStringLiteral("Tax Collector Information"));

    // Tab 1: the bank, printed on deposit slips.
    auto* tab1 = new QWidget;
    auto* f1 = new QFormLayout(tab1);
    txtBankName = lineEdit(tab1, QStringLiteral("txtBankName"));
    txtBankAccount = lineEdit(tab1, QStringLiteral("txtBankAccount"));
    f1->addRow(QStringLiteral("Bank Name"), txtBankName);
    f1->addRow(QStringLiteral("Bank Account"), txtBankAccount);
    SSTab1->addTab(tab1, QStringLiteral("Bank Information"));

    // Tab 2: the database's own options.
    auto* tab2 = new QWidget;
    auto* f2 = new QFormLayout(tab2);
    for (int i = 0; i < 2; ++i) {
        txtPath << lineEdit(tab2, QStringLiteral("txtPath"), i);
        // The only boxes tied to a column. accept runs BoxesFitTheirColumns only when the
        // Preferences table exists.
        TieToColumn(txtPath[i], QStringLiteral("Preferences"), i == 0 ? QStringLiteral("BackupPath") : QStringLiteral("ReportPath"));
        auto* b = new QPushButton(QStringLiteral("..."), tab2);
        tv::setControlIndex(b, QStringLiteral("btnBrowse"), i);
        // Without autoDefault, pressing Enter in a box does not click a browse button, which would
        // otherwise become the default on focus.
        b->setAutoDefault(false);
        b->setMaximumWidth(32);
        btnBrowse << b;
        // `i` is captured by value, so each button browses its own path box.
        connect(b, &QPushButton::clicked, this, [this, i] { browse(i); });
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(txtPath[i]);
        h->addWidget(b);
        f2->addRow(i == 0 ? QStringLiteral("Backup Path") : QStringLiteral("Report Path"), row);
    }
    txtDays = lineEdit(tab2, QStringLiteral("txtDays"));
    // 99999 bounds only the entry check. The save itself clamps days only from below, at 1.
    takesWholeNumber(txtDays, 1, 99999);
    txtDays->setMaximumWidth(80);
    txtBackUpHours = lineEdit(tab2, QStringLiteral("txtBackUpHours"));
    takesWholeNumber(txtBackUpHours, 0, 99999);
    txtBackUpHours->setMaximumWidth(80);
    f2->addRow(QStringLiteral("Keep Backup copies for"), withSuffix(txtDays, QStringLiteral("Days")));
    f2->addRow(QStringLiteral("Only Backup Every"), withSuffix(txtBackUpHours, QStringLiteral("Hours")));
    chkSilentDBUpdates = new QCheckBox(QStringLiteral("Silent Database Updates"), tab2);
    chkSilentDBUpdates->setObjectName(QStringLiteral("chkSilentDBUpdates"));
    chkSilentReportUpdate = new QCheckBox(QStringLiteral("Silent Report Updates"), tab2);
    chkSilentReportUpdate->setObjectName(QStringLiteral("chkSilentReportUpdate"));
    f2->addRow(chkSilentDBUpdates);
    f2->addRow(chkSilentReportUpdate);
    // "&&" shows a single ampersand; one "&" would mark a mnemonic.
    SSTab1->addTab(tab2, QStringLiteral("Database && Program Options"));

    btnAccept = new QPushButton(QStringLiteral("Accept"), this);
    btnAccept->setObjectName(QStringLiteral("btnAccept"));
    btnAccept->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    setMinimumWidth(560);
    auto* v = new QVBoxLayout(this);
    v->addWidget(SSTab1);
    v->addLayout(buttons);

    connect(btnAccept, &QPushButton::clicked, this, &frmPreferences::accept);
    connect(btnCancel, &QPushButton::clicked, this, &frmPreferences::reject);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmPreferences::tabChosen);

    // Boxes of the first two tabs turn yellow while they have the focus.
    for (QLineEdit* e : {txtTitle, txtAddress[0], txtAddress[1], txtHours[0], txtHours[1], txtPhone, txtNum[0], txtBankName,
                         txtBankAccount})
        e->installEventFilter(this);

    tv::DisableCloseButton(this);
    try {
        // When loading throws, `fill` never runs: the boxes stay empty and `shown_` keeps the
        // PreferenceValues defaults.
        shown_ = upkeep::loadPreferenceValues(db_);
        fill(shown_);
    } catch (const lh::Error& e) {
        BrennaFunctions bf;
        bf.AppTitle = upkeep::preferencesApp().name();
        bf.DisplayError(e, QStringLiteral("frmPreferences.Form_Load"));
    }
}

void frmPreferences::fill(const upkeep::PreferenceValues& v)
{
    // The mirror of values(): a field added to PreferenceValues must be handled in both.
    txtTitle->setText(v.tcTitle);
    txtAddress[0]->setText(v.tcAddr1);
    txtAddress[1]->setText(v.tcAddr2);
    txtHours[0]->setText(v.tcHours1);
    txtHours[1]->setText(v.tcHours2);
    txtPhone->setText(v.tcPhone);
    txtNum[0]->setText(v.DefaultDistrict);
    txtBankName->setText(v.BankName);
    txtBankAccount->setText(v.BankAccount);
    txtPath[0]->setText(v.BackupPath);
    txtPath[1]->setText(v.ReportPath);
    txtDays->setText(v.KeepBackupCopiesForDays);
    txtBackUpHours->setText(v.Backuphours);
    chkSilentDBUpdates->setChecked(v.SilentDBUpdate);
    chkSilentReportUpdate->setChecked(v.SilentReportUpdate);
}

upkeep::PreferenceValues frmPreferences::values() const
{
    upkeep::PreferenceValues v;
    v.tcTitle = txtTitle->text();
    v.tcAddr1 = txtAddress[0]->text();
    v.tcAddr2 = txtAddress[1]->text();
    v.tcHours1 = txtHours[0]->text();
    v.tcHours2 = txtHours[1]->text();
    v.tcPhone = txtPhone->text();
    v.DefaultDistrict = txtNum[0]->text();
    v.BankName = txtBankName->text();
    v.BankAccount = txtBankAccount->text();
    v.BackupPath = txtPath[0]->text();
    v.ReportPath = txtPath[1]->text();
    v.KeepBackupCopiesForDays = txtDays->text();
    v.Backuphours = txtBackUpHours->text();
    v.SilentDBUpdate = chkSilentDBUpdates->isChecked();
    v.SilentReportUpdate = chkSilentReportUpdate->isChecked();
    return v;
}

void frmPreferences::showEvent(QShowEvent* e)
{
    // Runs on every show, after QDialog's own handling. A failure is reported under Form_Activate
    // and the dialog stays open.
    QDialog::showEvent(e);
    try {
        tv::GetTabs(upkeep::preferencesApp(), this);
    } catch (const lh::Error& err) {
        BrennaFunctions bf;
        bf.AppTitle = upkeep::preferencesApp().name();
        bf.DisplayError(err, QStringLiteral("frmPreferences.Form_Activate"));
    }
}

void frmPreferences::rememberTab()
{
    try {
        // Called from both accept and reject, each time before the dialog closes.
        tv::SaveTabs(upkeep::preferencesApp(), this);
    } catch (const lh::Error& e) {
        BrennaFunctions bf;
        bf.AppTitle = upkeep::preferencesApp().name();
        bf.DisplayError(e, QStringLiteral("frmPreferences.SaveTabs"));
    }
}

void frmPreferences::accept()
{
    try {
        // The paths go into the Preferences table's columns (a file without
        // the table is told so by the save itself).
        if (!lh::EntriesTaken(this, windowTitle()) ||
            (lh::db::tableExists(db_, QStringLiteral("Preferences")) && !BoxesFitTheirColumns(this, db_, windowTitle())))
            return;
        upkeep::PreferencesSaved saved;
        // Cancel at a locked file: nothing saved, the clerk's entries stay.
        if (RunDataStep(kSavePreferences, [&] { saved = upkeep::savePreferenceValues(shown_, values(), db_); }, nullptr,
                        DataErrors::PassOn) != lh::vbOK)
            return;
        if (saved.status == upkeep::PreferencesSaved::ChangedElsewhere) {
            // The dialog stays open, showing the stored values of the refused boxes.
            showChangedElsewhere(saved);
            return;
        }
        if (saved.status == upkeep::PreferencesSaved::NotSaved)
            return; // the box said why; the clerk's entries stay
    } catch (const lh::Error& e) {
        BrennaFunctions bf;
        bf.AppTitle = upkeep::preferencesApp().name();
        bf.DisplayError(e, QStringLiteral("frmPreferences.btnAccept_Click"));
        return;
    }
    // Reached only on Saved; every other outcome has returned above.
    rememberTab();
    QDialog::accept();
}

void frmPreferences::showChangedElsewhere(const upkeep::PreferencesSaved& refused)
{
    // Each refused preference: its box, its caption, and the shown and read
    // values the next save compares.
    struct Box {
        const char* column;
        QWidget* box;
        QString caption;
        QString upkeep::PreferenceValues::*text;
        bool upkeep::PreferenceValues::*flag;
    };
    const Box boxes[] = {
        {"BackupPath", txtPath[0], QStringLiteral("Backup Path"), &upkeep::PreferenceValues::BackupPath, nullptr},
        {"ReportPath", txtPath[1], QStringLiteral("Report Path"), &upkeep::PreferenceValues::ReportPath, nullptr},
        {"KeepBackupCopiesForDays", txtDays, QStringLiteral("Keep Backup copies for"),
         &upkeep::PreferenceValues::KeepBackupCopiesForDays, nullptr},
        {"Backuphours", txtBackUpHours, QStringLiteral("Only Backup Every"), &upkeep::PreferenceValues::Backuphours, nullptr},
        {"SilentDBUpdate", chkSilentDBUpdates, chkSilentDBUpdates->text(), nullptr, &upkeep::PreferenceValues::SilentDBUpdate},
        {"SilentReportUpdate", chkSilentReportUpdate, chkSilentReportUpdate->text(), nullptr,
         &upkeep::PreferenceValues::SilentReportUpdate},
    };
    QStringList typed;
    for (const Box& b : boxes) {
        // Matched without regard to case against the column names CompareShown reported.
        if (!refused.changed.contains(QLatin1String(b.column), Qt::CaseInsensitive))
            continue;
        const QString column = QLatin1String(b.column);
        if (b.text) {
            // `text` is set only for line-edit rows and `flag` only for checkbox rows, which
            // decides the cast.
            auto* e = static_cast<QLineEdit*>(b.box);
            typed << b.caption + QStringLiteral(": ") + e->text();
            e->setText(refused.stored.*b.text);
            // Updating `shown_` and its `read` entry makes the next Accept compare against the
            // stored value. Boxes not refused keep both the typed text and their old shown values.
            shown_.*b.text = refused.stored.*b.text;
        } else {
            auto* c = static_cast<QCheckBox*>(b.box);
            typed << b.caption + (c->isChecked() ? QStringLiteral(": ticked") : QStringLiteral(": not ticked"));
            c->setChecked(refused.stored.*b.flag);
            shown_.*b.flag = refused.stored.*b.flag;
        }
        shown_.read.insert(column, refused.stored.read.value(column));
    }
    // The clerk's refused entries are listed in the message, since their boxes now show the stored
    // values.
    lh::MsgBox(lh::db::ChangedElsewhereText(QStringLiteral("preference")) + QStringLiteral("\r\n\r\nYou had typed:\r\n") +
                   typed.join(QStringLiteral("\r\n")),
               lh::vbExclamation, windowTitle());
}

void frmPreferences::reject()
{
    // The tab is remembered even on Cancel; nothing else is written.
    rememberTab();
    QDialog::reject();
}

void frmPreferences::browse(int index)
{
    BrennaFunctions bf;
    bf.AppTitle = upkeep::preferencesApp().name();
    const QString title = QStringLiteral("Select ") + (index == 0 ? QStringLiteral("Backup") : QStringLiteral("Report")) +
                          QStringLiteral(" Path");
    try {
        const QString folder = bf.BrowseForFolder(this, title, txtPath[index]->text());
        // An empty result, as when the folder picker is cancelled, leaves the box as it was.
        if (!folder.isEmpty())
            txtPath[index]->setText(folder);
    } catch (const lh::Error& e) {
        bf.DisplayError(e, QStringLiteral("frmPreferences.btnBrowse_Click"));
    }
}

void frmPreferences::tabChosen(int index)
{
    // Tab 0 focuses the district box rather than the title; any index other than 0 or 1 focuses
    // the first checkbox.
    QWidget* first = index == 0 ? static_cast<QWidget*>(txtNum[0])
                   : index == 1 ? static_cast<QWidget*>(txtBankName)
                                : static_cast<QWidget*>(chkSilentDBUpdates);
    first->setFocus();
}

bool frmPreferences::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            QPalette p = e->palette();
            // Sets only the Base color: yellow on focus in, white on focus out. Other palette
            // roles stay as they were.
            p.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? QColor(0xFF, 0xFF, 0x00) : QColor(0xFF, 0xFF, 0xFF));
            e->setPalette(p);
        }
    }
    // Passing on to QDialog lets the focus event still reach the box.
    return QDialog::eventFilter(watched, event);
}

void ShowPreferences(lh::db::Connection& db, QWidget* parent)
{
    frmPreferences dlg(db, parent);
    // exec blocks until Accept or Cancel; the dialog lives on the stack and is destroyed on
    // return.
    dlg.exec();
}
