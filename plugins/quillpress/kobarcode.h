#pragma once
// koBarCode: draws a text as a Code 128 bar code in code set B on the bill
// printer, bars as solid black boxes and spaces as solid white ones, each
// element a whole number of modules of BarWidth printer units.
//
//   koBarCode bc(printer);
//   bc.setBarWidth(0.012);
//   const double w = bc.GetBCWidth(parid);
//   bc.PrintBC(parid, 1.6 - w / 2, top);
//
// No quiet zone is drawn: the caller leaves white room on either side.

#include <QString>
#include <QStringList>
#include <optional>

namespace quillpress {
class Printer;
}

class koBarCode {
public:
    explicit koBarCode(quillpress::Printer& printer);

    // Height of the bars in printer units (0.25 when created).
    double BarHeight() const { return barHeight_; }
    void setBarHeight(double value) { barHeight_ = value; }
    // Width of one module in printer units (10 / 1200 when created).
    double BarWidth() const { return barWidth_; }
    void setBarWidth(double value) { barWidth_ = value; }

    // The width the text's bar code will have: 11 modules per character,
    // 22 for the start and check symbols, 13 for the stop symbol.
    double GetBCWidth(const QString& text) const;

    // Draws the text's bar code with its top left at (X, Y); -100 for either
    // means the printer's current X or Y. A character that is not a printable
    // one of code set B (below 32 or above 126) raises error 5 before anything
    // is drawn; a
    // check sum beyond 32767 raises error 6 (overflow).
    void PrintBC(const QString& text, double X = -100, double Y = -100);

    // Why the text cannot be drawn as a bar code, in words for the clerk (a
    // character outside 32 to 126, or a text so long that its check sum
    // passes 32767); nothing when it can. PrintBC refuses the same texts.
    static std::optional<QString> Problem(const QString& text);

    // Draws the pattern of one symbol value at the printer's current X and
    // the stored current Y. A value above 106 raises error 9.
    void SendBCChar(int value);

    // The pattern of a symbol value: bar and space widths in modules, bars
    // positive, spaces negative, left to right.
    static QString BarPattern(int value);

private:
    // The symbol values of the text and its check sum; the error number
    // PrintBC raises (5 or 6) and its reason when the text cannot be drawn.
    struct Symbols {
        QList<int> values;
        int checkSum = 104;
        long error = 0;
        QString why;
    };
    static Symbols symbolsOf(const QString& text);

    quillpress::Printer& printer_;
    double barHeight_ = 0.25;
    double barWidth_ = 10.0 / 1200.0;
    double currentY_ = 0;
};
