#include "plugins/common/csv.h"

#include "platform/runtime/error.h"
#include "toolvane/brennafunctions.h"

#include <QFileInfo>

namespace csv {

namespace {

const QString kSource = QStringLiteral("CSV");
const QString kComma = QStringLiteral(",");
const QString kQuote = QStringLiteral("\"");

BrennaFunctions& utility()
{
    static BrennaFunctions bf;
    return bf;
}

// A line is blank when nothing but spaces is left of it.
bool isBlank(const QString& line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

// ---- Records ---------------------------------------------------------------

Records::Records() : values_{QVariant()} {}

void Records::Add(const QVariant& Value)
{
    values_.append(Value);
}

QVariant Records::Item(int Index) const
{
    if (Index < 0 || Index >= values_.size())
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Records"));
    return values_.at(Index);
}

void Records::Clear()
{
    values_ = QVariantList{QVariant()};
}

// ---- Fields ----------------------------------------------------------------

int Fields::indexOf(const QString& key) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (QString::compare(fields_[i]->Name, key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::shared_ptr<Field> Fields::Add(const QString& Name)
{
    if (indexOf(Name) >= 0)
        throw lh::Error(457, QStringLiteral("Fields"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    auto field = std::make_shared<Field>();
    field->Name = Name;
    fields_.append(field);
    return field;
}

std::shared_ptr<Field> Fields::Item(const QString& Key) const
{
    const int i = indexOf(Key);
    return i < 0 ? nullptr : fields_.at(i);
}

std::shared_ptr<Field> Fields::Item(int Position) const
{
    if (Position < 1 || Position > fields_.size())
        return nullptr;
    return fields_.at(Position - 1);
}

std::shared_ptr<Field> Fields::Item(const QVariant& vntIndexKey) const
{
    if (vntIndexKey.typeId() == QMetaType::QString)
        return Item(vntIndexKey.toString());
    bool ok = false;
    const int position = vntIndexKey.toInt(&ok);
    return ok ? Item(position) : nullptr;
}

void Fields::Remove(const QString& Key)
{
    const int i = indexOf(Key);
    if (i < 0)
        throw lh::Error::invalidProcedureCall(QStringLiteral("Fields"));
    fields_.removeAt(i);
}

void Fields::Remove(int Position)
{
    if (Position < 1 || Position > fields_.size())
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Fields"));
    fields_.removeAt(Position - 1);
}

void Fields::Remove(const QVariant& vntIndexKey)
{
    if (vntIndexKey.typeId() == QMetaType::QString)
        return Remove(vntIndexKey.toString());
    bool ok = false;
    const int position = vntIndexKey.toInt(&ok);
    if (!ok)
        throw lh::Error::typeMismatch(QStringLiteral("Fields"));
    Remove(position);
}

void Fields::Clear()
{
    while (!fields_.isEmpty())
        fields_.removeFirst();
}

// ---- CSV ---------------------------------------------------------------------

CSV::CSV() : fields_(std::make_shared<csv::Fields>()) {}

std::shared_ptr<Fields> CSV::Fields()
{
    if (!fields_)
        fields_ = std::make_shared<csv::Fields>();
    return fields_;
}

void CSV::setFields(std::shared_ptr<csv::Fields> vData)
{
    fields_ = std::move(vData);
}

void CSV::OpenFile(const QString& FileName)
{
    // A missing file is refused outright: reading on would rebuild the fields
    // from whatever file was read before and credit them to this name.
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists() || info.isDir())
        throw lh::Error(53, kSource, QStringLiteral("File not found: '%1'").arg(FileName));

    BrennaFunctions& bf = utility();
    const QString text = bf.ReadFile(FileName, false);
    // Only CR LF ends a line. An empty file has no lines at all.
    lines_ = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));

    auto fields = Fields();
    fields->Clear();
    recordCount_ = 0;

    if (!lines_.isEmpty()) {
        const QString& header = lines_.first();
        const int columns = bf.ItemCountX(header, kComma, kQuote);
        for (int k = 1; k <= columns; ++k)
            fields->Add(bf.ItemX(header, kComma, k, kQuote));

        // Item k of each non-blank data line goes to field k. Items past the last header column are ignored, missing ones are
        // what ItemX gives beyond the end (an empty text).
        int lineCount = 0;
        for (int i = 1; i < lines_.size(); ++i) {
            const QString& line = lines_.at(i);
            if (isBlank(line))
                continue;
            ++lineCount;
            int k = 0;
            for (const auto& field : *fields) {
                ++k;
                field->Records().Add(bf.ItemX(line, kComma, k, kQuote));
            }
        }
        recordCount_ = fields->Count() > 0 ? lineCount : 0;
    }

    fileName_ = FileName;
}

} // namespace csv
