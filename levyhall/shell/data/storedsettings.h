#pragma once
// The per-user settings of the program and its plug-ins, one declaration
// each (platform/settings/settings.h): its section, key and the value read
// when none is stored. Every reader and writer takes it from here, never
// its key spelled out (lh::GetSetting and SaveSetting take no key):
//
//   using namespace lh::stored;
//   const QString title = lh::GetSetting(SettingsApp, CollectorTitle);
//   lh::SaveSetting(LevyhallTitle(), LastViewedID.of(hostName()), id);
//
// Header only: the bill plug-in reads the collector's lines from it without
// linking the program's data helpers. The settings of the windows and
// controls beneath the program are in platform/settings/keptsettings.h.

#include "platform/settings/keptsettings.h"
#include "platform/settings/settings.h"

#include <QString>

namespace lh::stored {

// The application name the program's settings are kept under.
inline const QString SettingsApp = QStringLiteral("Levyhall");

// The section of the program's general settings.
using lh::kept::SettingsSection;

// ---- where the program runs ----------------------------------------------------
// The database file; none stored: the program folder's Data/Levyhall.mdb
// (StoredDatabaseLocation, levyhall/shell/frmsetdatabaselocation.h).
inline constexpr Setting DataBaseLocation{SettingsSection, "DataBaseLocation"};
// The run folder (SetRunPath); none stored: the program folder's.
inline constexpr Setting RunPathLocation{SettingsSection, "RunPathLocation"};
// Whether the program copies a newer program from beside the database.
inline constexpr Setting UpdateExeOnServer{SettingsSection, "UpdateEXEonServer", "True"};
// The maker's site, its support page and mail address.
inline constexpr Setting VendorWebSite{SettingsSection, "VendorWebSite", "https://www.example.com/levyhall/"};
inline constexpr Setting VendorSupportSite{SettingsSection, "VendorSupportSite", "https://www.example.com/levyhall/support/"};
inline constexpr Setting SupportEmail{SettingsSection, "SupportEmail", "support@levyhall.example"};

// ---- the Preferences dialog ----------------------------------------------------
// The collector's lines, printed on each bill (the first tab).
inline constexpr Setting CollectorTitle{SettingsSection, "tcTitle"};
inline constexpr Setting CollectorAddress1{SettingsSection, "tcAddr1"};
inline constexpr Setting CollectorAddress2{SettingsSection, "tcAddr2"};
inline constexpr Setting CollectorHours1{SettingsSection, "tcHours1"};
inline constexpr Setting CollectorHours2{SettingsSection, "tcHours2"};
inline constexpr Setting CollectorPhone{SettingsSection, "tcPhone"};
// The district the screens start on, 0 to 99 (99: none chosen).
inline constexpr Setting DefaultDistrict{SettingsSection, "DefaultDistrict", "99"};
// The office's bank, printed on the deposit report.
inline constexpr Setting BankName{SettingsSection, "BankName"};
inline constexpr Setting BankAccount{SettingsSection, "BankAccount"};

// ---- what the screens keep -------------------------------------------------------
// The record a record screen showed last (KON), under the screen's name.
inline constexpr WindowSetting LastViewedID{"LastViewedID", "0"};
// A filter window's history, under the name of the screen it filters.
inline constexpr WindowSetting FilterHistory{"FilterHistory"};
// The lookup-list editor's questions (1: ask).
inline constexpr Setting ConfirmChanges{SettingsSection, "ConfirmChanges", "1"};
inline constexpr Setting ConfirmDeletes{SettingsSection, "ConfirmDeletes", "1"};
// The parcel reports' tax type, under each report window's name.
inline constexpr WindowSetting ReportTaxType{"SelectedTaxTypeID", "0"};
// The dashboard's districts.
inline constexpr Setting DashboardDistricts{"frmDashBoard", "SelectedDistricts", "ALL"};
// The remittance builder's bill kind, tax type and districts.
inline constexpr Setting RemittanceBillKind{"frmCreateRemittance", "BillTypeIndex", "0"};
inline constexpr Setting RemittanceTaxType{"frmCreateRemittance", "SelectedTaxTypeID", "0"};
inline constexpr Setting RemittanceDistricts{"frmCreateRemittance", "SelectedDistricts"};
// The posting screen's bill kind and the cash last typed.
inline constexpr Setting PostingBillKind{"frmPostPayment", "BillTypeIndex", "0"};
inline constexpr Setting PostingCash{"frmPostPayment", "CashAmount", "0"};

// ---- the plug-ins, under their own titles ------------------------------------------
// The import forms' last file, one per kind of county file.
inline constexpr Setting CountyImportFile{SettingsSection, "CountyImportFile"};
inline constexpr Setting SchoolImportFile{SettingsSection, "SchoolImportFile"};
// The bill printer's copies of each bill.
inline constexpr Setting BillCopies{SettingsSection, "CopyCount", "3"};

} // namespace lh::stored
