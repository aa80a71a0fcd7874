/*
 * Implements the text members of the utility object. Most members pass their arguments straight to
 * the matching ko:: functions of kostring.h; those that return a truth value turn ko's -1 into
 * bool. The other members build on those wrappers or on QString directly. DoRangesIntersect and
 * DistinctItemList walk an item list by number from 1 to ItemCount, so they follow the ko item
 * rules. Errors are raised as lh::Error with the source "Toolvane", either from the shared fill
 * helper or from the checks in Repeat and the fill members.
 */
#include "toolvane/bf_text.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "toolvane/kostring.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace tv {

namespace {

// Source name given to every lh::Error raised in this file.
const QString kSource = QStringLiteral("Toolvane");

// Builds `count` copies of the first character of `ch` and ignores the rest, so fill("ab", 3)
// gives "aaa".
QString fill(const QString& ch, qsizetype count)
{
    // An empty fill character leaves nothing to repeat, so it raises invalid procedure call
    // instead of returning empty padding.
    if (ch.isEmpty())
        throw lh::Error::invalidProcedureCall(kSource);
    return QString(ch.left(1)).repeated(count);
}

} // namespace

// ---- koString members -------------------------------------------------------

int BfText::ItemCount(const QString& ST, const QString& Delimiter) const { return ko::ItemCount(ST, Delimiter); }

QString BfText::Item(const QString& ST, const QString& Delimiter, int Itm, int Count) const
{
    return ko::Item(ST, Delimiter, Itm, Count);
}

QString BfText::ItemX(const QString& ST, const QString& Delimiter, int Itm, const QString& StrDelimiter) const
{
    return ko::ItemX(ST, Delimiter, Itm, StrDelimiter);
}

int BfText::ItemCountX(const QString& ST, const QString& Delimiter, const QString& StrDelimiter) const
{
    return ko::ItemCountX(ST, Delimiter, StrDelimiter);
}

// ko::IsSame reports a match as -1, and any other result reads as false.
bool BfText::IsSame(const QString& S1, const QString& S2) const { return ko::IsSame(S1, S2) == -1; }

int BfText::WhichItem(const QString& Source, const QString& Delimiter, const QString& Itm) const
{
    return ko::WhichItem(Source, Delimiter, Itm);
}

QString BfText::RepStr(const QString& ST, const QString& FindStr, const QString& RepString, bool SinglePass,
                       bool IgnoreCase) const
{
    return ko::RepStr(ST, FindStr, RepString, SinglePass, IgnoreCase);
}

// The value becomes text before formatting, so a number and a numeric text take the same path.
QString BfText::th(const QVariant& v, const QString& Fmt) const { return ko::th(v.toString(), Fmt); }

QString BfText::Encase(const QString& ST, const QString& S) const { return ko::Encase(ST, S); }
QString BfText::SQ(const QString& ST) const { return ko::sq(ST); }
QString BfText::DQ(const QString& ST) const { return ko::dq(ST); }

// Same -1 convention as IsSame: only -1 means the value lies in the range.
bool BfText::IsInRange(const QString& Range, const QString& Val) const { return ko::IsInRange(Range, Val) == -1; }

void BfText::DInsert(QString& Src, const QString& Field, const QString& Replacement,
                     const QList<QPair<QString, QString>>& More) const
{
    QList<QPair<QString, QString>> pairs{{Field, Replacement}};
    // The named pair comes first and at most eleven pairs follow from `More`, which makes the
    // twelve the header allows; further pairs are dropped.
    pairs += More.mid(0, 11);
    ko::DInsert(Src, pairs);
}

QString BfText::Remove(const QString& Str, const QString& sRemove, bool UseAny) const
{
    return ko::Remove(Str, sRemove, UseAny);
}

QString BfText::Retain(const QString& Str, const QString& sRetain, bool UseAny) const
{
    return ko::Retain(Str, sRetain, UseAny);
}

QString BfText::Repeat(const QVariant& Times, const QString& Str) const
{
    double n = 0;
    // A text is trimmed and parsed on its own, so blanks around the number are accepted. Any other
    // value must convert to a number and must not be Null.
    if (Times.typeId() == QMetaType::QString) {
        bool ok = false;
        n = Times.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw lh::Error::typeMismatch(kSource);
    } else {
        bool ok = false;
        n = Times.toDouble(&ok);
        if (!ok || lh::IsNull(Times))
            throw lh::Error::typeMismatch(kSource);
    }
    // Under the default rounding mode std::nearbyint sends halves to the even neighbour: 2.5 gives
    // 2 and 3.5 gives 4.
    n = std::nearbyint(n);
    // Only the upper bound is checked before the rounded count is narrowed to int for ko::Repeat.
    if (n > std::numeric_limits<int>::max())
        throw lh::Error::overflow(kSource);
    return ko::Repeat(int(n), Str);
}

// ---- members with their own code ----------------------------------------------

bool BfText::DoRangesIntersect(const QString& Range1, const QString& Range2) const
{
    // Each comma-separated item of Range1 is tested against the whole of Range2. The first item
    // that lies in Range2 gives true; false comes only when every item falls outside.
    const int n = ItemCount(Range1, QStringLiteral(","));
    for (int i = 1; i <= n; ++i)
        if (IsInRange(Range2, Item(Range1, QStringLiteral(","), i)))
            return true;
    return false;
}

QString BfText::DistinctItemList(const QString& ItemList, const QString& Delimiter) const
{
    const int n = ItemCount(ItemList, Delimiter);
    // With zero or one item there is nothing to compare, and the text comes back as given, not
    // upper-cased.
    if (n <= 1)
        return ItemList;
    // Items are compared in upper case, which makes the match blind to case and is also why the
    // result is upper case.
    const QString upper = ItemList.toUpper();
    QStringList items;
    for (int i = 1; i <= n; ++i)
        items << Item(upper, Delimiter, i);
    QList<bool> marked(n, false);
    // Each unmarked item marks every other equal item. A first occurrence is never marked, because
    // no earlier equal item exists to mark it. Example: "a,B,A" gives the items A, B, A; index 2
    // is marked, and the result is "A,B".
    for (int j = 0; j < n; ++j) {
        if (marked[j])
            continue;
        for (int k = 0; k < n; ++k)
            if (k != j && items[k] == items[j])
                marked[k] = true;
    }
    QStringList out;
    for (int i = 0; i < n; ++i)
        if (!marked[i])
            out << items[i];
    return out.join(Delimiter);
}

QString BfText::LeftFill(const QString& Text, int Length, const QString& ch) const
{
    if (Length < 0)
        throw lh::Error::invalidProcedureCall(kSource);
    // Three cases. An equal length returns the text. A shorter length keeps the right-hand
    // characters: LeftFill("12345", 3) is "345". A longer length pads on the left: LeftFill("42",
    // 5, "0") is "00042".
    if (Length == Text.size())
        return Text;
    if (Length < Text.size())
        return Text.right(Length);
    return fill(ch, Length - Text.size()) + Text;
}

QString BfText::RightFill(const QString& Text, int Length, const QString& ch) const
{
    if (Length < 0)
        throw lh::Error::invalidProcedureCall(kSource);
    // Mirror of LeftFill: cutting keeps the left-hand characters and padding goes on the right, so
    // RightFill("ab", 4, "*") is "ab**".
    if (Length == Text.size())
        return Text;
    if (Length < Text.size())
        return Text.left(Length);
    return Text + fill(ch, Length - Text.size());
}

QString BfText::RemoveUnderline(const QString& Text) const
{
    // QString::remove changes its own object, so it works on a copy and the argument stays
    // untouched.
    QString t = Text;
    return t.remove(u'_');
}

QString BfText::JustifyRight(const QString& Text, int Size) const
{
    // Pads with blanks only when the text is shorter; a longer text is returned whole and never
    // cut.
    if (Text.size() < Size)
        return QString(Size - Text.size(), u' ') + Text;
    return Text;
}

QVariant BfText::NotNull(const QVariant& Item) const
{
    // Only Null is replaced; any other value is returned with its own type.
    if (lh::IsNull(Item))
        return QString();
    return Item;
}

bool BfText::IsNotNull(const QVariant& Item) const
{
    // The checks run in this order: Empty gives false, then Null gives true, then a text is false
    // only when empty, and any other type is true.
    if (lh::IsEmpty(Item))
        return false;
    if (lh::IsNull(Item))
        return true;
    if (Item.typeId() == QMetaType::QString)
        return !Item.toString().isEmpty();
    return true;
}

lh::Currency BfText::DollarValue(const QString& Number) const
{
    QString t = Number.trimmed();
    // Dollar signs and thousands separators are dropped before conversion, so " $1,234.50 " is
    // read from "1234.50".
    t = RepStr(t, QStringLiteral("$"), QString(), false, true);
    t = RepStr(t, QStringLiteral(","), QString(), false, true);
    return lh::Currency::fromDouble(lh::Val(t));
}

double BfText::NumericValue(const QString& Text) const
{
    QString kept;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'$' || u == u'(' || u == u')' || u == u' ' || (u >= u'A' && u <= u'z'))
            continue;
        kept += c;
    }
    // lh::Val converts the kept characters.
    return lh::Val(kept);
}

bool IsNumberText(const QString& txt)
{
    // Blanks only, as the runtime's Trim.
    qsizetype a = 0;
    // Only the blank character is trimmed from the two ends. Tabs and other white space stay and
    // then fail the character test.
    qsizetype b = txt.size();
    while (a < b && txt[a] == u' ')
        ++a;
    while (b > a && txt[b - 1] == u' ')
        --b;
    const QStringView t = QStringView(txt).mid(a, b - a);
    // A text that is empty or all blanks counts as numeric.
    if (t.isEmpty())
        return true;
    static const QString first = QStringLiteral("-+0123456789.");
    static const QString later = QStringLiteral("0123456789.");
    // Only the set of characters is checked. A sign may lead, and digits and dots may follow in
    // any number, so "-" and "1.2.3" both pass.
    if (!first.contains(t[0]))
        return false;
    for (qsizetype i = 1; i < t.size(); ++i)
        if (!later.contains(t[i]))
            return false;
    return true;
}

bool BfText::IsNumeric(const QString& txt) const { return IsNumberText(txt); }

QString BfText::ProperCase(const QString& txt) const
{
    if (txt.isEmpty())
        return QString();
    static const QString breakers = QStringLiteral(" ._(,-");
    QString s;
    s.reserve(txt.size());
    for (qsizetype i = 0; i < txt.size(); ++i) {
        // A character is upper-cased at the start, after a breaker character or after a digit, and
        // lower-cased elsewhere. So "mary-ann o'neil 3rd" becomes "Mary-Ann O'neil 3Rd" before the
        // fixes below.
        const bool up = i == 0 || breakers.contains(txt[i - 1]) || txt[i - 1].isDigit();
        s += up ? txt[i].toUpper() : txt[i].toLower();
    }
    // Roman suffixes after a final blank are restored: the lower-cased tail is cut and replaced,
    // so "John Smith Iii" ends as "John Smith III".
    if (s.endsWith(QLatin1String(" Ii")))
        s = s.left(s.size() - 2) + QStringLiteral("II");
    else if (s.endsWith(QLatin1String(" Iii")))
        s = s.left(s.size() - 3) + QStringLiteral("III");
    else if (s.endsWith(QLatin1String(" Iv")))
        s = s.left(s.size() - 2) + QStringLiteral("IV");
    // Only the first " O'" and the first " Mc" are treated, and the character after each is
    // upper-cased: "Mary O'neil" becomes "Mary O'Neil". A name at the very start has no leading
    // blank and is not matched.
    for (const QString& prefix : {QStringLiteral(" O'"), QStringLiteral(" Mc")}) {
        const qsizetype at = s.indexOf(prefix);
        const qsizetype next = at + prefix.size();
        if (at >= 0 && next < s.size())
            s[next] = s[next].toUpper();
    }
    // A text that starts with "Mcc" gets its third character raised, so "Mccarthy" becomes
    // "McCarthy"; other leading "Mc" names keep the casing above.
    if (s.startsWith(QLatin1String("Mcc")))
        s[2] = u'C';
    return s;
}

int BfText::UboundX(const QVariant& vArray, int dimension) const
{
    // A text can convert to a list, so strings are turned away here, along with dimensions below
    // 1.
    if (dimension < 1 || !vArray.canConvert<QVariantList>() || vArray.typeId() == QMetaType::QString)
        return 0;
    if (vArray.typeId() != QMetaType::QVariantList && vArray.typeId() != QMetaType::QStringList)
        return 0;
    const QVariantList list = vArray.toList();
    if (list.isEmpty())
        return 0;
    // Dimension 1 is the last index of this list. Deeper dimensions are read from the first
    // element only. Example: {{a,b,c},{d}} gives 1 for dimension 1 and 2 for dimension 2.
    if (dimension == 1)
        return int(list.size()) - 1;
    const QVariant& first = list.first();
    if (first.typeId() != QMetaType::QVariantList && first.typeId() != QMetaType::QStringList)
        return 0;
    return UboundX(first, dimension - 1);
}

} // namespace tv
