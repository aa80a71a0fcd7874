#pragma once
// Common dialog members of BrennaFunctions, and the dialog object behind
// them. Every dialog goes through lh::prompter(), so tests answer them.
//
// Filters are written as the rest of the system writes them: descriptions
// and patterns, all separated by "|" ("Text Files (*.txt)|*.txt|All Files
// (*.*)|*.*"); several patterns of one entry are separated by ";". They
// become Qt filter texts ("Text Files (*.txt *.TXT)", "All Files (*)"): the
// patterns are matched in both letter cases (the office's files come with
// names in either case), and "*.*" matches every file.

#include "toolvane/bf_core.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace tv {

// The Qt filter texts of a "|"-separated filter (see above); an empty
// filter gives an empty list.
QStringList filtersToQt(const QString& filter);

// Flag bits of CommonDialog::flags that the dialogs read.
enum CommonDialogFlags : long {
    cdlOFNReadOnly = 1,
    cdlOFNOverwritePrompt = 2,
    cdlOFNHideReadOnly = 4,
    cdlOFNAllowMultiselect = 512,
    cdlOFNPathMustExist = 2048,
    cdlOFNFileMustExist = 4096,
};

// A dialog object with the properties of a dialog control: set the
// properties, call a Show method, read the results.
class CommonDialog {
public:
    bool CancelError = false; // kept only: a cancelled dialog never raises
    // In: the proposed file name. Out: the chosen path; with multiple
    // selection of several files the folder, NUL, the names separated by
    // NUL and a closing double NUL (see ParseMultiFileName).
    QString Filename;
    // In: the "|" filter. Out (after OK): the chosen entry's description
    // and pattern joined by one NUL.
    QString Filter;
    // 1-based filter shown first; the chosen one after OK; after Cancel -1
    // (open) or 0 (save).
    long FilterIndex = 1;
    QColor Color;
    QString DefaultExt;
    QString DialogTitle;
    long flags = 0; // after Cancel of a file dialog: 0
    QFont Font;
    QColor FontColor; // kept only: the font dialog offers no colour
    QString InitDir;
    QString FileTitle; // the chosen file's name without its folder

    QString FontName() const { return Font.family(); }
    void setFontName(const QString& v) { Font.setFamily(v); }
    long FontSize() const { return Font.pointSize(); }
    void setFontSize(long v) { if (v > 0) Font.setPointSize(int(v)); }
    bool FontBold() const { return Font.bold(); }
    void setFontBold(bool v) { Font.setBold(v); }
    bool FontItalic() const { return Font.italic(); }
    void setFontItalic(bool v) { Font.setItalic(v); }
    bool FontUnderline() const { return Font.underline(); }
    void setFontUnderline(bool v) { Font.setUnderline(v); }
    bool FontStrikethru() const { return Font.strikeOut(); }
    void setFontStrikethru(bool v) { Font.setStrikeOut(v); }

    // The 16 custom colours of the colour dialog (indexes 0 to 15); another
    // index reads as an invalid colour and is ignored when written.
    static QColor CustomColor(int index);
    static void setCustomColor(int index, const QColor& c);

    // The file-open dialog (several files with cdlOFNAllowMultiselect).
    void ShowOpen();
    // The file-save dialog.
    void ShowSave();
    // The colour dialog; Color keeps its value after Cancel.
    void ShowColor();
    // The font dialog; Font keeps its value after Cancel.
    void ShowFont();
    // The folder browser; Filename becomes the chosen folder, "" after Cancel.
    void ShowFolder();

    // Splits Filename as a multiple selection leaves it: the folder and the
    // file names (one file: the text before and after the last separator).
    static void ParseMultiFileName(const QString& Filename, QString& sDir, QStringList& sFiles);

private:
    void showFile(bool save);
};

class BfDialogs : public virtual BfCore {
public:
    // The file-open dialog: the chosen path, or "" (cancelled or failed).
    QString OpenFile(const QString& Filename, const QString& InitDir, const QString& Title,
                     const QString& Filter = QStringLiteral("All Files (*.*)|*.*"));
    // A file dialog for the file selector: the open dialog, or the save
    // dialog with ShowSave; the chosen path, or "".
    QString ChooseFile(const QString& Filename, const QString& InitDir, const QString& Title,
                       const QString& Filter = QStringLiteral("All Files (*.*)|*.*"), bool ShowSave = false);
};

} // namespace tv
