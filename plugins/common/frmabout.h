#pragma once
// frmAbout: the about box of a plug-in program, shown modally from its
// form's status bar. It shows the program's title, description, version
// with build and file date, and copyright; each program hands in its own
// version data (AboutInfo).

#include <QDialog>

class QLabel;
class QPushButton;

namespace lh::plugin {

struct AboutInfo {
    QString Title;           // the program's title ("Shirefile"): caption "About Shirefile"
    QString ProductName;
    QString FileDescription;
    QString LegalCopyright;  // "(c) ..." shows the copyright sign
    QString ExeName;         // the program file's name in the program folder
    int Major = LH_VERSION_MAJOR;
    int Minor = LH_VERSION_MINOR;
    int Revision = LH_VERSION_PATCH;
};

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `programFolder` is where the program file is looked for (the running
    // program's folder unless given).
    explicit frmAbout(const AboutInfo& info, QWidget* parent = nullptr, const QString& programFolder = QString());

    // "Version 1.0   Build 3", followed by three blanks and the program
    // file's date ("ddd m/d/yyyy h:nn AMPM") when the file is there.
    static QString VersionText(const AboutInfo& info, const QString& programFolder);
    // A copyright starting "(c)" gets the copyright sign in its place and
    // ", All Rights Reserved" after it; any other text shows as it is.
    static QString CopyrightText(const QString& copyright);

public slots:
    void cmdOK_Click();

private:
    void Form_Load(const AboutInfo& info, const QString& programFolder);

    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace lh::plugin
