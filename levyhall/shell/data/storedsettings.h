#pragma once
// The per-user settings the program and its plug-ins share, one declaration
// each: its section, key and the value read when none is stored. Every
// reader and writer of one of them takes it from here (lh::GetSetting(app,
// s.section, s.key, s.fallback)), never its key spelled out.
//
//   using namespace lh::stored;
//   const QString title = lh::GetSetting(SettingsApp, CollectorTitle.section, CollectorTitle.key, CollectorTitle.fallback);
//
// Header only, Qt Core: the bill plug-in reads the collector's lines from it
// without linking the program's data helpers.

#include <QString>

namespace lh::stored {

// The application name the program's settings are kept under.
inline const QString SettingsApp = QStringLiteral("Levyhall");

struct Setting {
    QString section;
    QString key;
    QString fallback; // what a reader takes when none is stored
};

inline const QString SettingsSection = QStringLiteral("Settings");

// The collector's lines, printed on each bill (the Preferences dialog's
// first tab).
inline const Setting CollectorTitle{SettingsSection, QStringLiteral("tcTitle"), QString()};
inline const Setting CollectorAddress1{SettingsSection, QStringLiteral("tcAddr1"), QString()};
inline const Setting CollectorAddress2{SettingsSection, QStringLiteral("tcAddr2"), QString()};
inline const Setting CollectorHours1{SettingsSection, QStringLiteral("tcHours1"), QString()};
inline const Setting CollectorHours2{SettingsSection, QStringLiteral("tcHours2"), QString()};
inline const Setting CollectorPhone{SettingsSection, QStringLiteral("tcPhone"), QString()};

// The district the screens start on, 0 to 99 (99: none chosen).
inline const Setting DefaultDistrict{SettingsSection, QStringLiteral("DefaultDistrict"), QStringLiteral("99")};
// The office's bank, printed on the deposit report.
inline const Setting BankName{SettingsSection, QStringLiteral("BankName"), QString()};
inline const Setting BankAccount{SettingsSection, QStringLiteral("BankAccount"), QString()};

} // namespace lh::stored
