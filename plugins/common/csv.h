#pragma once
// The comma-separated file reader of the import plug-ins: CSV reads a whole
// file whose first line names the columns and gives each column (Field) the
// list of its values (Records), one per non-blank data line. Every value is
// a text; the import runs decide what to make of it.
//
//   csv::CSV reader;
//   reader.OpenFile(path);
//   auto parid = reader.Fields()->Item(QStringLiteral("PARID"));   // null when missing
//   for (int r = 1; r <= reader.RecordCount(); ++r)
//       use(parid->Records().Item(r).toString());
//
// A file is read as UTF-8 or as Windows-1252, by its bytes, and refused
// when its lines are not in one of the two (csvscan.h).
// Lines end at a line feed outside quotes, with or without a carriage
// return before it; a file whose lines end in a carriage return alone is
// refused (error 5 with a text saying so). Values are separated by
// commas; a value in double quotes keeps its commas and line breaks and
// loses its quotes ("" inside stands for one quote). A quoted value that is
// never closed ends at the end of its line.
//
// The reading rules themselves are in csvscan.h, shared with the import's
// table of a tax file (importfile.h).
//
// The classes sit in their own namespace because the property sheet has
// global classes of the same names (Fields, Field).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace csv {

// The values of one column. Position 0 is a placeholder that stays empty;
// the values occupy 1 to Count, in line order. Every value is a text.
class Records {
public:
    Records() = default;
    void Add(const QString& Value) { values_.append(Value); }
    void Add(QString&& Value) { values_.append(std::move(Value)); }
    void Add(const QVariant& Value) { values_.append(Value.toString()); }
    // 0 gives the empty placeholder, 1..Count a value; anything else raises
    // error 9 (subscript out of range).
    QVariant Item(int Index) const;
    int Count() const { return int(values_.size()); }
    // Makes room for Count values ahead of adding them.
    void reserve(qsizetype Count) { values_.reserve(Count); }
    // Removes every value; the placeholder stays.
    void Clear() { values_.clear(); }
    // The values in order, without the placeholder.
    const QStringList& values() const { return values_; }

    // Enumeration of the values in order (the placeholder left out).
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

private:
    QStringList values_;
};

// One column: its name as the header gives it and its values.
class Field {
public:
    QString Name;
    csv::Records& Records() { return records_; }
    const csv::Records& Records() const { return records_; }

private:
    csv::Records records_;
};

// The columns in the order of adding, keyed by name without regard to case.
class Fields {
public:
    // Adds a field under its name; a name already there (in any case) raises
    // error 457 and adds nothing.
    std::shared_ptr<Field> Add(const QString& Name);
    // By name or by 1-based position; null when there is no such field
    // (no error).
    std::shared_ptr<Field> Item(const QString& Key) const;
    std::shared_ptr<Field> Item(int Position) const;
    // A text is a name, a number a position.
    std::shared_ptr<Field> Item(const QVariant& vntIndexKey) const;
    int Count() const { return int(fields_.size()); }
    // Removes by name (a missing name raises error 5) or by position (out of
    // range raises error 9).
    void Remove(const QString& Key);
    void Remove(int Position);
    void Remove(const QVariant& vntIndexKey);
    void Clear();

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    int indexOf(const QString& key) const;
    QList<std::shared_ptr<Field>> fields_;
};

class CSV {
public:
    CSV();

    // Reads the file and rebuilds Fields from its header and data lines.
    // A file that does not exist raises error 53 (file not found), one whose
    // lines end in a carriage return alone error 5, one with a line longer
    // than any line of a tax file, or a line not in the file's encoding,
    // error 5 as soon as it is met, and one that changed while it was read
    // error 5 at its end (csvscan.h); each leaves the reader as it was.
    void OpenFile(const QString& FileName);

    // The columns; a reader without one gets a new empty collection first.
    std::shared_ptr<csv::Fields> Fields();
    void setFields(std::shared_ptr<csv::Fields> vData);

    // The number of non-blank data lines found by the last OpenFile.
    int RecordCount() const { return recordCount_; }
    // The path given to the last OpenFile.
    QString FileName() const { return fileName_; }
    // The file's lines (records) as last read; element 0 is the header line.
    const QStringList& Lines() const { return lines_; }
    // For each non-blank data line, in order: how many values it holds, not
    // counting empty values past the header's last column (so a line that
    // ends in extra commas counts as many as the header). The header's own
    // count is HeaderWidth(): its names up to the last one that is not empty.
    const QList<int>& ValueCounts() const { return valueCounts_; }
    int HeaderWidth() const { return headerWidth_; }

private:
    QStringList lines_;
    QList<int> valueCounts_;
    int headerWidth_ = 0;
    std::shared_ptr<csv::Fields> fields_;
    int recordCount_ = 0;
    QString fileName_;
};

} // namespace csv
