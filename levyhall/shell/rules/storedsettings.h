#pragma once
// The per-user settings of the program and its plug-ins, one declaration
// each (platform/settings/settings.h): its section, key and the value read
// when none is stored, and the names of the applications they are kept
// under. Every reader and writer takes them from here, never a key or an
// application's name spelled out (lh::GetSetting and SaveSetting take no
// text, and only this header and keptsettings.h can declare one):
//
//   const QString title = lh::GetSetting(lh::stored::Program, lh::stored::CollectorTitle);
//   lh::SaveSetting(lh::stored::Program, lh::stored::LastViewedID.of(hostName()), id);
//
// Header only: the bill plug-in reads the collector's lines from it without
// linking the program's data helpers. The settings of the windows and
// controls beneath the program are in platform/settings/keptsettings.h.

#include "platform/settings/keptsettings.h"
#include "platform/settings/settings.h"

#include <QString>

namespace lh {

struct stored : SettingDeclarations {
    // The name the program's settings are kept under: the program, the record
    // navigator, the finder and the lookup-list editor keep theirs there, and a
    // plug-in reads them there (the Parameters document names it: named()).
    static constexpr SettingsApp Program = app("Levyhall");
    // The plug-ins' own settings, each under its own title.
    static constexpr SettingsApp Shirefile = app("Shirefile");
    static constexpr SettingsApp Gradewell = app("Gradewell");
    static constexpr SettingsApp Midrun = app("Midrun");
    static constexpr SettingsApp Quillpress = app("Quillpress");

    // The program a caller names by its title (the Parameters document's
    // AppTitle), without regard to case; none for any other title.
    static const SettingsApp* named(const QString& title)
    {
        return title.compare(Program.name(), Qt::CaseInsensitive) == 0 ? &Program : nullptr;
    }

    // The section of the program's general settings.
    static constexpr const char* SettingsSection = kept::SettingsSection;

    // ---- where the program runs ----------------------------------------------------
    // The database file; none stored: the program folder's Data/Levyhall.mdb
    // (StoredDatabaseLocation, levyhall/shell/frmsetdatabaselocation.h).
    static constexpr Setting DataBaseLocation = setting(SettingsSection, "DataBaseLocation");
    // The run folder (SetRunPath); none stored: the program folder's.
    static constexpr Setting RunPathLocation = setting(SettingsSection, "RunPathLocation");
    // Whether the program copies a newer program from beside the database.
    static constexpr Setting UpdateExeOnServer = setting(SettingsSection, "UpdateEXEonServer", "True");
    // The maker's site, its support page and mail address.
    static constexpr Setting VendorWebSite = setting(SettingsSection, "VendorWebSite", "https://www.example.com/levyhall/");
    static constexpr Setting VendorSupportSite = setting(SettingsSection, "VendorSupportSite", "https://www.example.com/levyhall/support/");
    static constexpr Setting SupportEmail = setting(SettingsSection, "SupportEmail", "support@levyhall.example");

    // ---- the Preferences dialog ----------------------------------------------------
    // The collector's lines, printed on each bill (the first tab).
    static constexpr Setting CollectorTitle = setting(SettingsSection, "tcTitle");
    static constexpr Setting CollectorAddress1 = setting(SettingsSection, "tcAddr1");
    static constexpr Setting CollectorAddress2 = setting(SettingsSection, "tcAddr2");
    static constexpr Setting CollectorHours1 = setting(SettingsSection, "tcHours1");
    static constexpr Setting CollectorHours2 = setting(SettingsSection, "tcHours2");
    static constexpr Setting CollectorPhone = setting(SettingsSection, "tcPhone");
    // The district the screens start on, 0 to 99 (99: none chosen).
    static constexpr Setting DefaultDistrict = setting(SettingsSection, "DefaultDistrict", "99");
    // The office's bank, printed on the deposit report.
    static constexpr Setting BankName = setting(SettingsSection, "BankName");
    static constexpr Setting BankAccount = setting(SettingsSection, "BankAccount");

    // ---- what the screens keep -------------------------------------------------------
    // The record a record screen showed last (KON), under the screen's name.
    static constexpr WindowSetting LastViewedID = windowSetting("LastViewedID", "0");
    // A filter window's history, under the name of the screen it filters.
    static constexpr WindowSetting FilterHistory = windowSetting("FilterHistory");
    // The lookup-list editor's questions (1: ask).
    static constexpr Setting ConfirmChanges = setting(SettingsSection, "ConfirmChanges", "1");
    static constexpr Setting ConfirmDeletes = setting(SettingsSection, "ConfirmDeletes", "1");
    // The parcel reports' tax type, under each report window's name.
    static constexpr WindowSetting ReportTaxType = windowSetting("SelectedTaxTypeID", "0");
    // The dashboard's districts.
    static constexpr Setting DashboardDistricts = setting("frmDashBoard", "SelectedDistricts", "ALL");
    // The remittance builder's bill kind, tax type and districts.
    static constexpr Setting RemittanceBillKind = setting("frmCreateRemittance", "BillTypeIndex", "0");
    static constexpr Setting RemittanceTaxType = setting("frmCreateRemittance", "SelectedTaxTypeID", "0");
    static constexpr Setting RemittanceDistricts = setting("frmCreateRemittance", "SelectedDistricts");
    // The posting screen's bill kind and the cash last typed.
    static constexpr Setting PostingBillKind = setting("frmPostPayment", "BillTypeIndex", "0");
    static constexpr Setting PostingCash = setting("frmPostPayment", "CashAmount", "0");

    // ---- the plug-ins, under their own titles ------------------------------------------
    // The import forms' last file, one per kind of county file.
    static constexpr Setting CountyImportFile = setting(SettingsSection, "CountyImportFile");
    static constexpr Setting SchoolImportFile = setting(SettingsSection, "SchoolImportFile");
    // The bill printer's copies of each bill.
    static constexpr Setting BillCopies = setting(SettingsSection, "CopyCount", "3");
};

} // namespace lh
