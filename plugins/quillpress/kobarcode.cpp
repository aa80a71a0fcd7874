/*
 * Turns a text into Code 128 code set B symbol values and draws them as filled boxes on a
 * quillpress::Printer. symbolsOf is the one check that both Problem and PrintBC use, so the two
 * refuse the same texts. It maps each character to its value and builds the weighted check sum.
 * PrintBC then sends start symbol 104, the values, the check sum modulo 103 and stop symbol 106
 * through SendBCChar. SendBCChar draws each element from the printer's current X and the Y kept in
 * currentY_.
 */
#include "plugins/quillpress/kobarcode.h"

#include "plugins/quillpress/printerplacement.h"
#include "platform/runtime/error.h"

#include <QColor>
#include <QList>
#include <cstdlib>

namespace {

const QString kSource = QStringLiteral("koBarCode");

// The symbol patterns of Code 128, values 0 to 106: bar and space widths in
// modules, bars positive, spaces negative. 103 to 105 are the start symbols
// of code sets A, B and C; 106 is the stop symbol with its final bar.
const char* const BarPatterns[107] = {
    "2 -1 2 -2 2 -2", "2 -2 2 -1 2 -2", "2 -2 2 -2 2 -1", "1 -2 1 -2 2 -3", "1 -2 1 -3 2 -2",
    "1 -3 1 -2 2 -2", "1 -2 2 -2 1 -3", "1 -2 2 -3 1 -2", "1 -3 2 -2 1 -2", "2 -2 1 -2 1 -3",
    "2 -2 1 -3 1 -2", "2 -3 1 -2 1 -2", "1 -1 2 -2 3 -2", "1 -2 2 -1 3 -2", "1 -2 2 -2 3 -1",
    "1 -1 3 -2 2 -2", "1 -2 3 -1 2 -2", "1 -2 3 -2 2 -1", "2 -2 3 -2 1 -1", "2 -2 1 -1 3 -2",
    "2 -2 1 -2 3 -1", "2 -1 3 -2 1 -2", "2 -2 3 -1 1 -2", "3 -1 2 -1 3 -1", "3 -1 1 -2 2 -2",
    "3 -2 1 -1 2 -2", "3 -2 1 -2 2 -1", "3 -1 2 -2 1 -2", "3 -2 2 -1 1 -2", "3 -2 2 -2 1 -1",
    "2 -1 2 -1 2 -3", "2 -1 2 -3 2 -1", "2 -3 2 -1 2 -1", "1 -1 1 -3 2 -3", "1 -3 1 -1 2 -3",
    "1 -3 1 -3 2 -1", "1 -1 2 -3 1 -3", "1 -3 2 -1 1 -3", "1 -3 2 -3 1 -1", "2 -1 1 -3 1 -3",
    "2 -3 1 -1 1 -3", "2 -3 1 -3 1 -1", "1 -1 2 -1 3 -3", "1 -1 2 -3 3 -1", "1 -3 2 -1 3 -1",
    "1 -1 3 -1 2 -3", "1 -1 3 -3 2 -1", "1 -3 3 -1 2 -1", "3 -1 3 -1 2 -1", "2 -1 1 -3 3 -1",
    "2 -3 1 -1 3 -1", "2 -1 3 -1 1 -3", "2 -1 3 -3 1 -1", "2 -1 3 -1 3 -1", "3 -1 1 -1 2 -3",
    "3 -1 1 -3 2 -1", "3 -3 1 -1 2 -1", "3 -1 2 -1 1 -3", "3 -1 2 -3 1 -1", "3 -3 2 -1 1 -1",
    "3 -1 4 -1 1 -1", "2 -2 1 -4 1 -1", "4 -3 1 -1 1 -1", "1 -1 1 -2 2 -4", "1 -1 1 -4 2 -2",
    "1 -2 1 -1 2 -4", "1 -2 1 -4 2 -1", "1 -4 1 -1 2 -2", "1 -4 1 -2 2 -1", "1 -1 2 -2 1 -4",
    "1 -1 2 -4 1 -2", "1 -2 2 -1 1 -4", "1 -2 2 -4 1 -1", "1 -4 2 -1 1 -2", "1 -4 2 -2 1 -1",
    "2 -4 1 -2 1 -1", "2 -2 1 -1 1 -4", "4 -1 3 -1 1 -1", "2 -4 1 -1 1 -2", "1 -3 4 -1 1 -1",
    "1 -1 1 -2 4 -2", "1 -2 1 -1 4 -2", "1 -2 1 -2 4 -1", "1 -1 4 -2 1 -2", "1 -2 4 -1 1 -2",
    "1 -2 4 -2 1 -1", "4 -1 1 -2 1 -2", "4 -2 1 -1 1 -2", "4 -2 1 -2 1 -1", "2 -1 2 -1 4 -1",
    "2 -1 4 -1 2 -1", "4 -1 2 -1 2 -1", "1 -1 1 -1 4 -3", "1 -1 1 -3 4 -1", "1 -3 1 -1 4 -1",
    "1 -1 4 -1 1 -3", "1 -1 4 -3 1 -1", "4 -1 1 -1 1 -3", "4 -1 1 -3 1 -1", "1 -1 3 -1 4 -1",
    "1 -1 4 -1 3 -1", "3 -1 1 -1 4 -1", "4 -1 1 -1 3 -1", "2 -1 1 -4 1 -2", "2 -1 1 -2 1 -4",
    "2 -1 1 -2 3 -2", "2 -3 3 -1 1 -1 2",
};

} // namespace

koBarCode::koBarCode(quillpress::Printer& printer) : printer_(printer) {}

QString koBarCode::BarPattern(int value)
{
    // Only the 107 pattern entries, 0 to 106, exist, so any other value is refused before the
    // array is indexed.
    if (value < 0 || value > 106)
        throw lh::Error::subscriptOutOfRange(kSource);
    return QString::fromLatin1(BarPatterns[value]);
}

double koBarCode::GetBCWidth(const QString& text) const
{
    return (11.0 * text.size() + 22 + 13) * barWidth_;
}

koBarCode::Symbols koBarCode::symbolsOf(const QString& text)
{
    Symbols s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = text.at(i).unicode();
        // The printable characters only: DEL (127) is no character of a parcel number.
        if (code < 32 || code > 126) {
            s.error = 5;
            s.why = code < 32 ? QStringLiteral("it holds a control character (code %1)").arg(code)
                              : QStringLiteral("it holds the character '%1' (code %2)").arg(text.at(i)).arg(code);
            return s;
        }
        // Code set B value is the character code less 32, so a space is 0 and 'A' (65) is 33.
        const int v = code - 32;
        s.values << v;
        // Weighted by position from 1; the start symbol's 104 at weight 1 is the sum's initial
        // value. For "AB": 104 + 33×1 + 34×2 = 205, and PrintBC later sends 205 % 103 = 102.
        s.checkSum += v * int(i + 1);
        // Checked after each character, so the first one that passes the limit stops the scan. A
        // 25-character text of '~' (value 94) reaches only 104 + 94×325 = 30654.
        if (s.checkSum > 32767) {
            s.error = 6;
            s.why = QStringLiteral("it is too long (%1 characters)").arg(text.size());
            return s;
        }
    }
    return s;
}

std::optional<QString> koBarCode::Problem(const QString& text)
{
    const Symbols s = symbolsOf(text);
    if (s.error == 0)
        return std::nullopt;
    return s.why;
}

void koBarCode::PrintBC(const QString& text, double X, double Y)
{
    // The whole text is checked first, so a refused text draws nothing.
    const Symbols s = symbolsOf(text);
    // Error 6 raises the library's overflow error; every other refusal raises 5 with the reason in
    // words.
    if (s.error == 6)
        throw lh::Error::overflow(kSource);
    if (s.error != 0)
        throw lh::Error(5, kSource, QStringLiteral("The bar code cannot be drawn: ") + s.why);

    // Kept in currentY_ because FillBox moves the printer's current Y to each box's bottom, while
    // every element must start at the same top.
    currentY_ = Y == -100 ? printer_.CurrentY() : Y;
    if (X != -100)
        printer_.setCurrentX(X);

    SendBCChar(104);
    for (int v : s.values)
        SendBCChar(v);
    SendBCChar(s.checkSum % 103);
    SendBCChar(106);
}

void koBarCode::SendBCChar(int value)
{
    // Items alternate bar and space; toInt keeps the sign that tells which.
    const QStringList widths = BarPattern(value).split(QLatin1Char(' '));
    for (const QString& item : widths) {
        const int w = item.toInt();
        // FillBox leaves the printer's current X at x2, so each element starts where the last
        // ended. Spaces are filled white rather than skipped, so they also cover whatever lies
        // beneath.
        const double x1 = printer_.CurrentX();
        const double x2 = x1 + std::abs(w) * barWidth_;
        printer_.FillBox(x1, currentY_, x2, currentY_ + barHeight_,
                         w > 0 ? QColor(Qt::black) : QColor(Qt::white));
    }
}
