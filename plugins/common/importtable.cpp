// The import engine's table: a file's values, a record at a time, kept one
// after another in blocks of UTF-8 text.

#include "plugins/common/importengine.h"

namespace lh::imports {

int ImportTable::Column(const QString& name) const
{
    for (int c = 0; c < Names.size(); ++c)
        if (Names.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int ImportTable::LineOf(int record) const
{
    return record >= 1 && record <= Lines.size() ? Lines.at(record - 1) : record + 1;
}

QUtf8StringView ImportTable::Value(int column, int record) const
{
    if (record < 1 || record > RecordCount() || column < 0 || column >= Names.size())
        return {};
    const qsizetype at = qsizetype(record - 1) * Names.size() + column;
    if (at >= qsizetype(data_->ends.size()))
        return {};
    const Place& p = data_->records[size_t(record - 1)];
    const auto end = data_->ends.cbegin() + at; // the value's end; the one before it, its start
    const quint32 from = column == 0 ? 0 : *(end - 1);
    const std::string& block = data_->blocks[size_t(p.block)];
    return QUtf8StringView(block.data() + p.from + from, *end - from);
}

ImportTable::Data& ImportTable::data()
{
    if (!data_)
        data_ = std::make_shared<Data>();
    else if (data_.use_count() > 1) // a copy shares these values: it keeps them as they are
        data_ = std::make_shared<Data>(*data_);
    return *data_;
}

namespace {

// The text a block of values is made to hold (bytes); a record whose
// values are longer gets a block of its own.
constexpr qsizetype kBlockSize = 1 << 20;

} // namespace

void ImportTable::closeRecord()
{
    Data& d = data();
    if (d.records.empty())
        return;
    const quint32 end = d.filled == 0 ? 0 : d.ends.back();
    for (; d.filled < Names.size(); ++d.filled)
        d.ends.push_back(end);
}

void ImportTable::StartRecord()
{
    closeRecord();
    Data& d = data();
    if (d.blocks.empty())
        d.blocks.emplace_back().reserve(kBlockSize);
    d.records.push_back({qint32(d.blocks.size() - 1), quint32(d.blocks.back().size())});
    d.filled = 0;
}

void ImportTable::AddValue(QByteArrayView value)
{
    Data& d = data();
    if (d.records.empty() || d.filled >= Names.size())
        return;
    Place& p = d.records.back();
    std::string* block = &d.blocks[size_t(p.block)];
    if (block->size() + size_t(value.size()) > block->capacity()) {
        // The record moves on to a new block, whole: its values lie in one.
        std::string next;
        next.reserve(std::max(size_t(kBlockSize), (block->size() - p.from + size_t(value.size())) * 2));
        next.append(*block, p.from);
        block->resize(p.from);
        block->shrink_to_fit();
        d.blocks.push_back(std::move(next));
        p = {qint32(d.blocks.size() - 1), 0};
        block = &d.blocks.back();
    }
    block->append(value.data(), size_t(value.size()));
    d.ends.push_back(quint32(block->size() - p.from));
    ++d.filled;
}

void ImportTable::AppendRecord(const QStringList& values)
{
    StartRecord();
    for (const QString& v : values)
        AddValue(v.toUtf8());
}

ImportRefusal::ImportRefusal(QString text, QString title, Icon icon, QString status, Choice about)
    : Text(std::move(text)), Title(std::move(title)), Kind(icon), Status(std::move(status)), About(about), what_(Text.toUtf8())
{
}
} // namespace lh::imports
