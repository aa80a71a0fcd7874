#pragma once
// Delimited lists, quoting and text members of BrennaFunctions.
//
// Items of a delimited list are numbered from 1 and the delimiter may be
// several characters long. The list, quoting and comparison members run
// through koString (kostring.h), so their texts pass through Windows-1252.
//
// SQ only wraps a text in single quotes; it does not double inner quotes.
// It is for texts that are shown or printed: SQL binds outside values as
// parameters (or quotes them with the data layer's doubling helper).

#include "toolvane/bf_core.h"
#include "platform/runtime/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tv {

class BfText : public virtual BfCore {
public:
    // ---- koString members ----
    // The number of items; an empty text is one empty item.
    int ItemCount(const QString& ST, const QString& Delimiter = QString()) const;
    // Item `Itm` of `ST` split at `Delimiter`; "" below 1 or beyond the last.
    QString Item(const QString& ST, const QString& Delimiter, int Itm, int Count = 0) const;
    // Quote-aware forms: a delimiter inside a quoted part does not split, and
    // the item comes back without its enclosing quotes.
    QString ItemX(const QString& ST, const QString& Delimiter, int Itm,
                  const QString& StrDelimiter = QStringLiteral("\"")) const;
    int ItemCountX(const QString& ST, const QString& Delimiter,
                   const QString& StrDelimiter = QStringLiteral("\"")) const;
    bool IsSame(const QString& S1, const QString& S2) const;
    int WhichItem(const QString& Source, const QString& Delimiter, const QString& Itm) const;
    // One pass from left to right in both modes: inserted text is not searched again.
    QString RepStr(const QString& ST, const QString& FindStr, const QString& RepString,
                   bool SinglePass = false, bool IgnoreCase = true) const;
    // The number with its ordinal suffix: th(12, "##") is "12th".
    QString th(const QVariant& v, const QString& Fmt = QStringLiteral("###,###,###")) const;
    QString Encase(const QString& ST, const QString& S = QString()) const;
    QString SQ(const QString& ST) const;
    QString DQ(const QString& ST) const;
    bool IsInRange(const QString& Range, const QString& Val) const;
    // Replaces each field in `Src` by its replacement; up to twelve pairs.
    void DInsert(QString& Src, const QString& Field, const QString& Replacement,
                 const QList<QPair<QString, QString>>& More = {}) const;
    QString Remove(const QString& Str, const QString& sRemove, bool UseAny = true) const;
    QString Retain(const QString& Str, const QString& sRetain, bool UseAny = true) const;
    // `Times` is read as a whole number; a text that is not one raises type mismatch.
    QString Repeat(const QVariant& Times, const QString& Str) const;

    // ---- members with their own code ----
    bool DoRangesIntersect(const QString& Range1, const QString& Range2) const;
    // The distinct items, first occurrence kept, in upper case (a list of
    // one item comes back unchanged).
    QString DistinctItemList(const QString& ItemList, const QString& Delimiter) const;
    // Right-aligns in `Length` characters (cuts from the left); raises
    // invalid procedure call for a negative length or an empty fill character.
    QString LeftFill(const QString& Text, int Length, const QString& ch = QStringLiteral(" ")) const;
    // Left-aligns in `Length` characters (cuts from the right).
    QString RightFill(const QString& Text, int Length, const QString& ch = QStringLiteral(" ")) const;
    QString RemoveUnderline(const QString& Text) const;
    QString JustifyRight(const QString& Text, int Size) const;
    // "" for Null, the value otherwise.
    QVariant NotNull(const QVariant& Item) const;
    QVariant NN(const QVariant& Item) const { return NotNull(Item); }
    // False only for a value equal to the empty text; Null counts as not empty.
    bool IsNotNull(const QVariant& Item) const;
    lh::Currency DollarValue(const QString& Number) const;
    double NumericValue(const QString& Text) const;
    bool IsNumeric(const QString& txt) const;
    QString ProperCase(const QString& txt) const;
    // The upper bound of a list (QVariantList, QStringList) in a dimension
    // (nested lists make the further dimensions); 0 when it cannot be taken.
    int UboundX(const QVariant& vArray, int dimension = 1) const;
};

// The rule of IsNumeric, for the keyed string array.
bool IsNumberText(const QString& txt);

} // namespace tv
