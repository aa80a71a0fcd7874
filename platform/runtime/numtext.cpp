/*
 * Splits a typed decimal number into its sign, its significant digits and a power of ten, without
 * computing a value. Blanks are dropped, and parentheses or a leading or trailing sign give the
 * sign. A dollar sign and grouped thousands are passed over, and an exponent may follow. False
 * when the text is no such number.
 */
#include "platform/runtime/numtext_p.h"

namespace lh::detail {

bool lexDecimal(const QString& text, DecimalText& out)
{
    // Copy without blanks into a small ASCII buffer.
    std::string s;
    s.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ' ' || c == '\t' || c == 0xA0)
            continue;
        if (c > 127)
            return false;
        s.push_back(char(c));
    }
    size_t b = 0, e = s.size();
    bool neg = false;
    // "(3.25)" is negative; a minus as well inside it is refused as a second sign.
    if (e - b >= 2 && s[b] == '(' && s[e - 1] == ')') {
        neg = true;
        ++b;
        --e;
    }
    bool signSeen = false, dollarSeen = false;
    // Leading sign and dollar sign, in either order.
    for (int k = 0; k < 2 && b < e; ++k) {
        if (!signSeen && (s[b] == '-' || s[b] == '+')) {
            if (s[b] == '-') {
                if (neg)
                    return false;
                neg = true;
            }
            signSeen = true;
            ++b;
        } else if (!dollarSeen && s[b] == '$') {
            dollarSeen = true;
            ++b;
        }
    }
    // Trailing minus ("12.50-").
    if (!signSeen && e > b && (s[e - 1] == '-' || s[e - 1] == '+')) {
        if (s[e - 1] == '-') {
            if (neg)
                return false;
            neg = true;
        }
        --e;
    }
    std::string digits;
    int exp10 = 0;
    bool anyDigit = false, point = false;
    size_t i = b;
    for (; i < e; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Leading zeros are dropped but still count after the point: "0.05" keeps "5" with
            // exponent -2.
            if (!(digits.empty() && c == '0'))
                digits.push_back(c);
            if (point)
                --exp10;
        } else if (c == ',' && !point) {
            // A thousands separator stands after a digit and before a group
            // of exactly three ("12,50" is no amount, never 1250).
            size_t group = 0;
            while (i + 1 + group < e && s[i + 1 + group] >= '0' && s[i + 1 + group] <= '9')
                ++group;
            if (!anyDigit || group != 3)
                return false;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < e && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        bool eneg = false;
        if (i < e && (s[i] == '+' || s[i] == '-'))
            eneg = s[i++] == '-';
        if (i >= e)
            return false;
        long ev = 0;
        for (; i < e && s[i] >= '0' && s[i] <= '9'; ++i) {
            ev = ev * 10 + (s[i] - '0');
            // The bound keeps ev, and exp10 after it, from overflowing.
            if (ev > 100000)
                return false;
        }
        exp10 += int(eneg ? -ev : ev);
    }
    // A second point, letters or a sign left in the middle fail here.
    if (i != e)
        return false;
    // Trailing zeros of the digits move into the exponent.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exp10;
    }
    // Zero ("-0.00") has no digits: never negative, exponent 0.
    out.negative = neg && !digits.empty();
    out.digits = std::move(digits);
    out.exponent = out.digits.empty() ? 0 : exp10;
    return true;
}

} // namespace lh::detail
