#pragma once
// StringArray: an ordered list of pairs of a text key and a text value, with
// optional named fields inside each value, sorting by key or by value, and a
// one-text form that can be saved and read back.
//
// The pairs occupy slots 1 to Count() of two parallel arrays (slot 0 is
// never used by the class); the arrays start with slots 0 to 100 and grow by
// half their size at a time. Keys are found and sorted by exact, case-
// sensitive comparison; sorting is stable and touches only slots 1 to
// Count(), so pairs with empty keys are kept like any other. Texts keep
// every character (nothing passes through a single-byte code page).
//
// A key made of digits and "." (optionally signed), or a blank key, is an
// index, not a name: Value("2") is the value in slot 2.
//
// Misuse raises lh::Error 9 with the source "Brenna Software StringArray
// Class".

#include <QString>
#include <QStringList>

class StringArray {
public:
    StringArray();

    // The number of pairs. setCount raises error 9 outside 0 to UBound().
    long Count() const { return count_; }
    void setCount(long n);
    // The upper bound of the arrays (100 for a new or cleared array).
    long UBound() const { return keys_.size() - 1; }

    // ADD replaces the value of a key that is already present.
    bool CheckForExistanceOnAdd = true;
    // ADD of a new pair sorts the array afterwards.
    bool AutoSort = false;
    // The separator of the fields inside a value.
    QString FieldDelimiter = QStringLiteral("|");

    // The field names, separated by ","; the field count is their number.
    void setFieldNames(const QString& names);
    QString FieldNames() const { return fieldNames_; }
    long FieldCount() const { return fieldCount_; }
    // The position of a field name (compared without case, blanks around
    // it ignored), 0 when absent.
    long GetFieldIndex(const QString& sfield) const;

    // The slot of the key, -1 when absent.
    long GetKeyIndex(const QString& sKey) const;
    // Adds a pair, or replaces the value of an existing key (see
    // CheckForExistanceOnAdd); sorts afterwards when AutoSort is set.
    void ADD(const QString& sKey, const QString& Value);
    // Sorts the pairs by key, or by value after SortByValues(true).
    void Sort();
    // Sets the sort order (true = by values) and sorts at once.
    void SortByValues(bool byValues);

    // The key in slot Index (1 to Count()).
    QString Keys(long Index) const;

    // The value of a key (or slot index); sDefault when the key is absent;
    // with sfield (a field name or number), only that field of it.
    QString Value(const QString& sKey, const QString& sDefault = QString(),
                  const QString& sfield = QString()) const;
    // Sets the value of a key (or slot index), or one field of it. A key
    // that is not present is added. A field outside 1 to FieldCount()
    // raises error 9.
    void setValue(const QString& sKey, const QString& NewValue, const QString& sfield = QString());

    // Removes the pair with that key; an absent key changes nothing.
    void Remove(const QString& sKey);
    // No pairs, arrays with slots 0 to 100; names, delimiter, flags and sort
    // order stay.
    void Clear();

    // Copies of the whole arrays, slot 0 and free slots included.
    QStringList KeysArray() const { return keys_; }
    QStringList ValuesArray() const { return values_; }
    // Install an array; the other array is resized to the same bounds.
    // Count() becomes the number of non-empty keys in a row from slot 1
    // (the upper bound when none from slot 1 on is empty).
    void setKeysArray(const QStringList& keys);
    void setValuesArray(const QStringList& values);
    void GetArrays(QStringList& keys, QStringList& values) const;
    // Clear, then installs both arrays (the values resized to the keys'
    // bounds); Count() becomes the highest slot holding a non-empty key.
    void SetArrays(const QStringList& keys, const QStringList& values);

    // The one-text form: a line per pair, `"key"="value"`, lines separated
    // by CR LF; inside keys and values CR LF, '"' and '=' are written as
    // the three marker texts.
    QString GetArrayAsString(const QString& CRLFString = QStringLiteral("<VBCRLF>"),
                             const QString& QuoteString = QStringLiteral("<QUOTE>"),
                             const QString& EqualString = QStringLiteral("<EQUAL>")) const;
    // Clear, then reads the one-text form, adding each pair with ADD.
    void CreateArrayFromSingleString(const QString& Text,
                                     const QString& CRLFString = QStringLiteral("<VBCRLF>"),
                                     const QString& QuoteString = QStringLiteral("<QUOTE>"),
                                     const QString& EqualString = QStringLiteral("<EQUAL>"));

private:
    long slotOf(const QString& sKey) const;          // 1..Count, or -1
    long indexSlot(const QString& sKey) const;       // checked slot of an index key
    long fieldNumber(const QString& sfield) const;   // number or name position
    void checkField(long n) const;
    void recountRun();

    QStringList keys_;
    QStringList values_;
    long count_ = 0;
    bool byValues_ = false;
    QString fieldNames_;
    long fieldCount_ = 0;
};
