#pragma once
// Private: the lexer shared by Currency::parse and ParseNumber. Reads a
// whole text as an amount or number and gives it as an exact decimal.

#include <QString>
#include <string>

namespace lh::detail {

struct DecimalText {
    bool negative = false;
    std::string digits; // significant digits, no leading zeros ("" for zero)
    int exponent = 0;   // value = digits x 10^exponent
};

// Blanks ignored; optional "$" (before or after a sign), thousands ","
// inside the whole part (each before a group of three digits), one ".", an
// exponent, a sign in front or "-" at the end, or brackets around the whole
// for a negative value.
bool lexDecimal(const QString& text, DecimalText& out);

} // namespace lh::detail
