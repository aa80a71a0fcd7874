// The import engine's reading of one value of the file: whether it is the
// text, number, amount, rate or date its column takes and fits the column
// it goes to, and the value the run writes; a checked file's lines as they
// are written.

#include "plugins/common/importengine.h"
#include "plugins/common/importengine_p.h"

#include "platform/db/errors.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/moneyentry.h"
#include "platform/runtime/variant.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>

namespace lh::imports {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A control character: 0 to 31, DEL (127) and 128 to 159.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// How long a text is, told in the characters the clerk sees (a letter with
// its marks, an emoji: one each), and, where they differ, in the
// characters a column's width counts (a QString's: an emoji is two).
QString lengthText(QStringView text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++seen;
    QString told = QStringLiteral("the text is %1 character%2 long").arg(seen).arg(seen == 1 ? "" : "s");
    if (seen != text.size())
        told += QStringLiteral(", %1 as the column counts them (some characters, such as an emoji, count two or more)")
                    .arg(text.size());
    return told;
}

// A plain decimal number and nothing else: optional sign, digits, an
// optional point with digits (at least one digit in all). With `whole`, the
// digits after a point must all be 0.
bool isPlainNumber(QStringView t, bool whole)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(t[i])) {
            if (whole && t[i] != QLatin1Char('0'))
                return false;
            ++i;
            ++digits;
        }
    }
    return i == n && digits > 0;
}

// A plain number (isPlainNumber) as ASCII in `out`; false when it is too
// long for the buffer.
template <size_t N>
bool asciiOf(QStringView t, char (&out)[N], size_t& size)
{
    if (size_t(t.size()) >= N)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        out[i] = char(t[i].unicode());
    size = size_t(t.size());
    return true;
}

// The digits of a plain number's whole part, leading zeros not counted.
int wholeDigits(QStringView t)
{
    int digits = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            break;
        if (isDigit(c) && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits;
}

// Whether a plain number is below zero: a minus sign and a digit other than 0.
bool isBelowZero(QStringView t)
{
    if (!t.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : t)
        if (isDigit(c) && c != QLatin1Char('0'))
            return true;
    return false;
}

// A plain number (isPlainNumber) in units of 1/10,000, as Currency counts.
struct Units {
    qint64 value = 0;
    bool beyond = false;     // more than 14 whole digits: beyond every amount the books hold (value not set)
    bool morePlaces = false; // a digit other than 0 past the fourth decimal
};
Units unitsOf(QStringView t)
{
    Units u;
    if (wholeDigits(t) > 14) {
        u.beyond = true;
        return u;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 whole = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        whole = whole * 10 + (t[i].unicode() - '0');
    qint64 fraction = 0;
    int places = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size(); ++i) {
            if (places < 4) {
                fraction = fraction * 10 + (t[i].unicode() - '0');
                ++places;
            } else if (t[i] != QLatin1Char('0')) {
                u.morePlaces = true;
            }
        }
    }
    for (; places < 4; ++places)
        fraction *= 10;
    const qint64 units = whole * 10000 + fraction;
    u.value = negative ? -units : units;
    return u;
}

// A plain number as a double; nullopt when a double cannot hold it (beyond
// its range). A number too small for a double reads as 0.
std::optional<double> doubleOf(QStringView t)
{
    char ascii[64];
    size_t size = 0;
    double v = 0;
    if (asciiOf(t, ascii, size)) {
        const char* from = ascii + (ascii[0] == '+' ? 1 : 0); // from_chars takes no plus sign
        const std::from_chars_result r = std::from_chars(from, ascii + size, v);
        if (r.ec == std::errc::result_out_of_range)
            return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
        return r.ec == std::errc() ? std::optional<double>(v) : std::nullopt;
    }
    bool ok = false;
    v = t.toDouble(&ok);
    if (ok)
        return v;
    return wholeDigits(t) > 0 ? std::nullopt : std::optional<double>(0.0);
}

// A value of the file as its checks read it: its characters (UTF-16), as a
// QString holds them, so that every check and every refusal reads the
// value as the clerk's screens show it. A short value of ASCII alone
// (nearly every value of a county's file) is widened where it stands, on
// the stack; any other is made a QString.
class Characters {
public:
    explicit Characters(QUtf8StringView utf8)
    {
        const qsizetype n = utf8.size();
        if (n <= kOnStack) {
            qsizetype i = 0;
            for (; i < n && uchar(utf8[i]) < 0x80; ++i)
                stack_[i] = char16_t(utf8[i]);
            if (i == n) {
                view_ = QStringView(stack_, n);
                return;
            }
        }
        made_ = utf8.toString();
        view_ = made_;
    }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;
    QStringView view() const { return view_; }

private:
    static constexpr qsizetype kOnStack = 256;
    char16_t stack_[kOnStack];
    QString made_;
    QStringView view_;
};

} // namespace

namespace detail {

void FileCheck::checkText(int specIndex, int record, QUtf8StringView value) const
{
    // Printable ASCII alone (nearly every text of a county's file), a byte
    // a character, within the width: nothing to refuse, read as it lies.
    const int width = columns_.Widths.at(specIndex);
    const QByteArrayView bytes = BytesOf(value);
    if ((width == 0 || bytes.size() <= width) && std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return b >= 0x20 && b < 0x7F; }))
        return;
    const Characters characters(value);
    const QStringView text = characters.view();
    if (width > 0 && text.size() > width)
        refuseValue(specIndex, record, lengthText(text) + QStringLiteral("; the column takes at most %1.").arg(width));
    for (QChar c : text) {
        if (isControl(c))
            refuseValue(specIndex, record, QStringLiteral("the text holds a control character (code %1).").arg(c.unicode()));
        if (c.unicode() >= 0xFFFE)
            refuseValue(specIndex, record,
                        QStringLiteral("the text holds U+%1, which is no character (a workbook holding it could not "
                                       "be opened).")
                            .arg(QString::number(c.unicode(), 16).toUpper()));
    }
}

void FileCheck::checkCell(int specIndex, int record)
{
    const Cell kind = columns_.Specs.at(specIndex).Kind;
    if (kind == Cell::NotRead)
        return;
    const QUtf8StringView value = file_.Value(out_.fileColumn_.at(specIndex), record);
    if (kind == Cell::Text)
        return checkText(specIndex, record, value); // kept in the table as it stands
    const Characters characters(value);
    const QStringView text = characters.view();
    if (kind == Cell::ParcelId) {
        if (text.trimmed().isEmpty())
            refuseValue(specIndex, record, QStringLiteral("the parcel number is empty."));
        // The parcel number is printed as a bar code on the bills, which
        // carries the printable characters 32 to 126 only.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.unicode() >= 32 && c.unicode() <= 126)
                continue;
            // The character as the clerk sees it: both halves of a UTF-16 pair.
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const uint code = pair ? uint(QChar::surrogateToUcs4(c, text[i + 1])) : c.unicode();
            refuseValue(specIndex, record,
                        (isControl(c) ? QStringLiteral("the parcel number holds a control character (code %1)").arg(code)
                                      : QStringLiteral("the parcel number holds the character '%1' (code %2)")
                                            .arg(text.sliced(i, pair ? 2 : 1))
                                            .arg(code)) +
                            QStringLiteral(", which a bill's bar code cannot carry."));
        }
        return checkText(specIndex, record, value);
    }

    const size_t slot = out_.slotOf(record, specIndex);
    const QStringView t = text.trimmed();
    const bool emptyAllowed = kind == Cell::WholeOrEmpty || kind == Cell::DecimalOrEmpty || kind == Cell::MoneyOrEmpty ||
                              kind == Cell::DateOrEmpty;
    if (t.isEmpty()) {
        if (!emptyAllowed)
            refuseValue(specIndex, record, QStringLiteral("the value is empty; a number is needed."));
        out_.nulls_[slot] = 1;
        return;
    }
    switch (kind) {
    case Cell::Whole:
    case Cell::WholeOrEmpty: {
        // A number whose decimals are all 0, within a whole-number column.
        if (!isPlainNumber(t, true))
            refuseValue(specIndex, record, QStringLiteral("'%1' is not a whole number.").arg(text));
        const Units u = unitsOf(t);
        const qint64 v = u.value / 10000;
        if (!isBelowZero(t) && (u.beyond || v > std::numeric_limits<qint32>::max()))
            refuseValue(specIndex, record,
                        QStringLiteral("'%1' is larger than 2,147,483,647, the largest whole number the column takes.").arg(text));
        if (u.beyond || v < std::numeric_limits<qint32>::min())
            refuseValue(specIndex, record,
                        QStringLiteral("'%1' is smaller than -2,147,483,648, the smallest whole number the column takes.").arg(text));
        out_.slots_[slot] = v;
        return;
    }
    case Cell::DecimalOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        const std::optional<double> v = doubleOf(t);
        if (!v)
            refuseValue(specIndex, record, QStringLiteral("'%1' is larger than the largest number the column takes.").arg(text));
        out_.slots_[slot] = std::bit_cast<qint64>(*v);
        return;
    }
    case Cell::Rate: {
        // Mills: tax per 1000 of the assessed value. Below 0 a bill would pay
        // money out; above 1000 it would tax more than the whole value.
        if (!isPlainNumber(t, false))
            refuseValue(specIndex, record, QStringLiteral("'%1' is not a number.").arg(text));
        if (isBelowZero(t))
            refuseValue(specIndex, record, QStringLiteral("the rate '%1' cannot be negative.").arg(t));
        const std::optional<double> v = wholeDigits(t) > 4 ? std::nullopt : doubleOf(t);
        if (!v || *v > kMaxRate)
            refuseValue(specIndex, record,
                        QStringLiteral("the rate '%1' is more than %2 mills, the largest rate the column takes "
                                       "(a tax of the whole assessed value).")
                            .arg(t)
                            .arg(kMaxRate));
        out_.slots_[slot] = std::bit_cast<qint64>(*v == 0 ? 0.0 : *v); // -0 is 0
        return;
    }
    case Cell::Money:
    case Cell::MoneyOrEmpty: {
        if (!isPlainNumber(t, false))
            refuseValue(specIndex, record, QStringLiteral("'%1' is not an amount.").arg(text));
        const Units u = unitsOf(t);
        // A tax is never negative, and no larger than a money column holds
        // exactly; a file's amounts may keep more than two decimals, up to
        // the four the column keeps.
        const lh::Currency v = u.beyond ? (isBelowZero(t) ? -lh::BeyondEnteredMoney : lh::BeyondEnteredMoney)
                                        : lh::Currency::fromUnits(u.value);
        // The amount's name in a refusal is made for a refusal only: a
        // county's file holds a million amounts.
        const auto what = [&] { return QStringLiteral("the amount '%1'").arg(t); };
        if (lh::MoneyEntryProblem(v, QString(), {false, false}))
            refuseValue(specIndex, record, *lh::MoneyEntryProblem(v, what(), {false, false}));
        if (u.morePlaces)
            refuseValue(specIndex, record, QStringLiteral("%1 has more decimals than the column keeps (four).").arg(what()));
        out_.slots_[slot] = v.units();
        return;
    }
    case Cell::DateOrEmpty: {
        const std::optional<QDateTime> d = lh::ParseDate(t.toString());
        if (!d || d->date().year() < 1900)
            refuseValue(specIndex, record, QStringLiteral("'%1' is not a date.").arg(text));
        out_.slots_[slot] = d->date().toJulianDay();
        return;
    }
    default:
        return;
    }
}

} // namespace detail

// ---- a checked file's lines --------------------------------------------------

size_t CheckedFile::slotOf(int record, int spec) const
{
    const detail::KindColumns& columns = detail::ColumnsOf(Kind);
    return size_t(record - 1) * size_t(columns.SlotsPerRecord) + size_t(columns.SlotColumn.at(spec));
}

QUtf8StringView CheckedFile::text(int record, int spec) const { return table_.Value(fileColumn_.at(spec), record); }

namespace {

// Where each value of a line lies among a kind's columns, found once.
struct BillColumns {
    explicit BillColumns(ImportKind kind)
    {
        const detail::KindColumns& c = detail::ColumnsOf(kind);
        const bool county = kind == ImportKind::County;
        parid = c.at("Parid"), dist = c.at("Dist"), schoolDist = c.at("School Dist"), paddr1 = c.at("Paddr 1"), paddr2 = c.at("Paddr 2"),
        paddr3 = c.at("Paddr 3"), location = c.at("Location"), legal1 = c.at("Legal 1"), legal2 = c.at("Legal 2"),
        taxCode = c.at("Tax Code"), luc = c.at("LUC"), cg = c.at("C&G Flag"), acres = c.at("Acres"), book = c.at("Book"),
        page = c.at("Page"), owner1 = c.at("Owner 1"), owner2 = c.at("Owner 2"), land = c.at("Land"), bldg = c.at("Bldg"),
        total = c.at("Total"), fairLand = c.at("Fair Land"), fairBldg = c.at("Fair Bldg"), fairTotal = c.at("Fair Total");
        rate1 = county ? c.at("County Rate") : c.at("School Rate");
        tax1 = county ? c.at("Cnty Tax") : c.at("School Tax");
        rate2 = county ? c.at("Muni Rate") : -1;
        tax2 = county ? c.at("Muni Tax") : -1;
    }
    int parid, dist, schoolDist, paddr1, paddr2, paddr3, location, legal1, legal2, taxCode, luc, cg, acres, book, page, owner1, owner2,
        land, bldg, total, fairLand, fairBldg, fairTotal, rate1, tax1, rate2, tax2;
};

struct InterimColumns {
    InterimColumns()
    {
        const detail::KindColumns& c = detail::ColumnsOf(ImportKind::Interim);
        parid = c.at("Parid"), location = c.at("Location"), cls = c.at("Class"), luc = c.at("LUC"), district = c.at("ID"),
        schoolCode = c.at("SchoolCode"), owner = c.at("Owner"), addr1 = c.at("Addr1"), addr2 = c.at("Addr2"), addr3 = c.at("Addr3"),
        bt = c.at("B/T"), reason = c.at("REASON"), cmDate = c.at("COUNTY/MUNI DATE"), schoolDate = c.at("SCHOOL DATE"),
        cmMonths = c.at("C/M MONTHS"), schoolMonths = c.at("SCHOOL MONTHS"), prevLand = c.at("PREV LAND"), prevBldg = c.at("PREV BLDG"),
        prevTotal = c.at("PREV TOTAL"), currLand = c.at("CURR LAND"), currBldg = c.at("CURR BLDG"), currTotal = c.at("CURR TOTAL"),
        changeLand = c.at("ASMT CHANGE LAND"), changeBldg = c.at("ASMT CHANGE BLDG"), changeTotal = c.at("ASMT CHANGE TOTAL"),
        countyTax = c.at("CNTY TX DOLLARS"), muniTax = c.at("MUNI TX DOLLARS"), schoolTax = c.at("SCHOOL TX DOLLARS"), book = c.at("Book"),
        page = c.at("Page");
    }
    int parid, location, cls, luc, district, schoolCode, owner, addr1, addr2, addr3, bt, reason, cmDate, schoolDate, cmMonths,
        schoolMonths, prevLand, prevBldg, prevTotal, currLand, currBldg, currTotal, changeLand, changeBldg, changeTotal, countyTax,
        muniTax, schoolTax, book, page;
};

} // namespace

BillLine CheckedFile::Line(int record) const
{
    static const BillColumns county(ImportKind::County), school(ImportKind::School);
    const BillColumns& c = Kind == ImportKind::County ? county : school;
    const auto whole = [&](int spec) { return int(slot(record, spec)); };
    const auto wholeOrEmpty = [&](int spec) { return isNull(record, spec) ? std::optional<int>() : std::optional<int>(whole(spec)); };
    const auto number = [&](int spec) { return std::bit_cast<double>(slot(record, spec)); };
    const auto bill = [&](int rate, int tax) { return BillLine::Bill{number(rate), lh::Currency::fromUnits(slot(record, tax))}; };
    BillLine l;
    l.ParID = text(record, c.parid);
    l.Dist = text(record, c.dist);
    l.SchoolDist = text(record, c.schoolDist);
    l.Paddr1 = text(record, c.paddr1);
    l.Paddr2 = text(record, c.paddr2);
    l.Paddr3 = text(record, c.paddr3);
    l.Location = text(record, c.location);
    l.Legal1 = text(record, c.legal1);
    l.Legal2 = text(record, c.legal2);
    l.TaxCode = text(record, c.taxCode);
    l.LUC = text(record, c.luc);
    l.CGFlag = text(record, c.cg);
    if (!isNull(record, c.acres))
        l.Acres = number(c.acres);
    l.Book = wholeOrEmpty(c.book);
    l.Page = wholeOrEmpty(c.page);
    l.Owner1 = text(record, c.owner1);
    l.Owner2 = text(record, c.owner2);
    l.Land = whole(c.land);
    l.Bldg = whole(c.bldg);
    l.Total = whole(c.total);
    l.FairLand = whole(c.fairLand);
    l.FairBldg = whole(c.fairBldg);
    l.FairTotal = whole(c.fairTotal);
    l.First = bill(c.rate1, c.tax1);
    if (c.rate2 >= 0)
        l.Second = bill(c.rate2, c.tax2);
    return l;
}

InterimLine CheckedFile::Interim(int record) const
{
    static const InterimColumns c;
    const auto whole = [&](int spec) { return isNull(record, spec) ? std::optional<int>() : std::optional<int>(int(slot(record, spec))); };
    const auto money = [&](int spec) {
        return isNull(record, spec) ? std::optional<lh::Currency>() : std::optional<lh::Currency>(lh::Currency::fromUnits(slot(record, spec)));
    };
    const auto date = [&](int spec) {
        return isNull(record, spec) ? std::optional<QDate>() : std::optional<QDate>(QDate::fromJulianDay(slot(record, spec)));
    };
    // Book and page are kept only when they are above 0.
    const auto positive = [&](int spec) {
        const std::optional<int> v = whole(spec);
        return v && *v > 0 ? v : std::nullopt;
    };
    InterimLine l;
    l.ParID = text(record, c.parid);
    l.Location = text(record, c.location);
    l.Class = text(record, c.cls);
    l.LUC = text(record, c.luc);
    l.District = text(record, c.district);
    l.SchoolCode = text(record, c.schoolCode);
    l.Owner = text(record, c.owner);
    l.Addr1 = text(record, c.addr1);
    l.Addr2 = text(record, c.addr2);
    l.Addr3 = text(record, c.addr3);
    l.BT = text(record, c.bt);
    l.Reason = text(record, c.reason);
    l.CountyMuniDate = date(c.cmDate);
    l.SchoolDate = date(c.schoolDate);
    l.CMMonths = whole(c.cmMonths);
    l.SchoolMonths = whole(c.schoolMonths);
    l.PrevLand = whole(c.prevLand);
    l.PrevBldg = whole(c.prevBldg);
    l.PrevTotal = whole(c.prevTotal);
    l.CurrLand = whole(c.currLand);
    l.CurrBldg = whole(c.currBldg);
    l.CurrTotal = whole(c.currTotal);
    l.ChangeLand = whole(c.changeLand);
    l.ChangeBldg = whole(c.changeBldg);
    l.ChangeTotal = whole(c.changeTotal);
    l.CountyTax = money(c.countyTax);
    l.MuniTax = money(c.muniTax);
    l.SchoolTax = money(c.schoolTax);
    l.Book = positive(c.book);
    l.Page = positive(c.page);

    // A bill for each tax above 0, rated on the change its B/T names (a
    // checked line that bills a tax names one).
    const int changeSpec = detail::InterimChangeSpec(l.BT);
    const double change = changeSpec < 0 ? 0 : whole(changeSpec).value_or(0);
    const auto add = [&](InterimLine::TaxType type, const std::optional<lh::Currency>& tax, const std::optional<QDate>& on,
                         const std::optional<int>& months) {
        if (!tax || *tax <= lh::Currency())
            return;
        l.Bills.append({type, *tax, on.value_or(QDate()), InterimRate(*tax, change, months.value_or(0))});
    };
    add(InterimLine::County, l.CountyTax, l.CountyMuniDate, l.CMMonths);
    add(InterimLine::Municipal, l.MuniTax, l.CountyMuniDate, l.CMMonths);
    add(InterimLine::School, l.SchoolTax, l.SchoolDate, l.SchoolMonths);
    return l;
}

} // namespace lh::imports
