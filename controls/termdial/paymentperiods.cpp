/*
 * Builds a fixed grid of six DateBox widgets (three columns, a start row and an end row), a
 * quick-entry list and a status bar, all placed by twip coordinates. Each box's Changed signal
 * runs validateAndNotify, which recomputes Valid and the status-bar line through faultOf and
 * decides whether the host hears Change. Wrong runs the same faultOf for the host's refusal text,
 * so the status line and the refusal follow one rule table. Dates reach the boxes only through
 * DateBox::SetValue, from SetDate, the presets and ReadProperties, so every write is validated at
 * once. Stored properties live in fields, are saved through the property bag, and each setter
 * announces PropertyChanged.
 */
#include "controls/termdial/paymentperiods.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/quickentry.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error.h"
#include "platform/runtime/takestext.h"
#include "platform/runtime/variant.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

namespace {

// The layout is given in twips; 15 twips make a pixel on the 96 dpi screen.
constexpr int px(int twips) { return (twips + 7) / 15; }
// Converts each of the four values on its own and rounds to the nearest pixel: the control's 5385
// by 1725 twips become (5385+7)/15 = 359 by (1725+7)/15 = 115 pixels.
QRect rectTw(int l, int t, int w, int h) { return QRect(px(l), px(t), px(w), px(h)); }

constexpr int kWidthTw = 5385, kHeightTw = 1725;
constexpr int kCaptionTw = 225; // the caption above a start box

// The focused box's Base colour; GotFocus sets it and LostFocus puts kNormalColour back.
const QColor kFocusColour(0xFF, 0xFF, 0x00);  // 0x0000FFFF
const QColor kNormalColour(0xFF, 0xFF, 0xFF); // 0x00FFFFFF

// A font that keeps its own values whatever font the control is given.
QFont pinned(QFont f)
{
    // With every property marked resolved, the font no longer inherits from its parent, so SetFont
    // on the control leaves the boxes, labels and list with their design font.
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

// The captions of the columns: the three periods.
const char* const kPeriodCaptions[3] = {"Discount", "Face", "Penalty"};

// What the validation finds in the six dates (an invalid QDate: the box
// holds none): the box it names, the status bar's line and what the host
// tells the clerk.
struct Fault {
    int box;
    const char* status;
    QString text;
};

// Checks in a fixed order and returns the first fault it finds: a box without a date (lowest index
// first), then the order of dates, then the length of each period. EveryDate stops after the first
// step.
std::optional<Fault> faultOf(const std::array<QDate, PaymentPeriods::DateCount>& d, PaymentPeriods::Check check)
{
    const auto caption = &PaymentPeriods::BoxCaption;
    for (int i = 0; i < PaymentPeriods::DateCount; ++i)
        if (!d[i].isValid())
            return Fault{i, "One or more dates Invalid", lh::TakesText(lh::Takes::Date, caption(i))};
    if (check == PaymentPeriods::EveryDate)
        return std::nullopt;

    // Each period in order, then each start after the one before.
    const struct {
        int earlier, later;
        const char* status;
    } orders[] = {
        {0, 1, "Discount Start Date After End Date"},        {2, 3, "Face Start Date After End Date"},
        {4, 5, "Penalty Start Date After End Date"},         {0, 2, "Discount Start Date After Face Start Date"},
        {2, 4, "Face Start Date After Penalty Start Date"},
    };
    // The comparison is strict, so equal dates pass this step. Across periods only start against
    // start is checked, so a period may overlap the next or leave a gap before it. The fault names
    // the box of the later date.
    for (const auto& o : orders)
        if (d[o.earlier] > d[o.later])
            return Fault{o.later, o.status, QStringLiteral("%1 is before %2.").arg(caption(o.later), caption(o.earlier))};
    const char* const tooShort[3] = {"Discount Period too short", "Face Period too short", "Penalty Period too short"};
    // daysTo counts from start to end: March 1 to March 28 gives 27, which is below 28 and names
    // the end box; March 29 gives 28 and passes. Equal dates give 0.
    for (int p = 0; p < 3; ++p)
        if (d[2 * p].daysTo(d[2 * p + 1]) < PaymentPeriods::MinimumPeriodDays)
            return Fault{2 * p + 1, tooShort[p],
                         QStringLiteral("%1 leaves the %2 period shorter than %3 days.")
                             .arg(caption(2 * p + 1), QString::fromLatin1(kPeriodCaptions[p]))
                             .arg(PaymentPeriods::MinimumPeriodDays)};
    return std::nullopt;
}

} // namespace

PaymentPeriods::PaymentPeriods(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentPeriods"));
    const QFont designFont = pinned(QApplication::font());

    // Columns Discount, Face, Penalty; rows Start, End.
    static const int lefts[3] = {600, 2160, 3720};
    for (int i = 0; i < DateCount; ++i) {
        // Box i sits in column i / 2 and in the start row when i is even, so box 3 is Face End.
        const int col = i / 2;
        const bool start = (i % 2) == 0;
        auto* b = new lh::DateBox(this);
        b->setObjectName(QStringLiteral("txtDates%1").arg(i));
        b->setAccessibleName(BoxCaption(i)); // "Discount Start": what every refusal calls it
        b->setFont(designFont);
        if (start) {
            auto* cap = new QLabel(QString::fromLatin1(kPeriodCaptions[col]), this);
            cap->setObjectName(QStringLiteral("lblDates%1").arg(i));
            cap->setFont(designFont);
            cap->setGeometry(rectTw(lefts[col], 0, 1575, kCaptionTw));
            // The start box sits under its 225-twip caption and ends at 555 twips, so it is 330
            // twips high; the end box starts at 600 twips with the same height.
            b->setGeometry(rectTw(lefts[col], kCaptionTw, 1575, 555 - kCaptionTw));
        } else {
            b->setGeometry(rectTw(lefts[col], 600, 1575, 330));
        }
        // The box is filled before Changed is connected, so building the control runs no
        // validation and raises no Change; the status line stays empty until the control is shown.
        b->SetValue(DesignDate());
        connect(b, &lh::DateBox::Changed, this, &PaymentPeriods::onBoxChanged);
        // The box itself is the context of these connections, so the colour handlers go away with
        // the box.
        connect(b, &lh::DateBox::GotFocus, b, [b] { b->SetBackColor(kFocusColour); });
        connect(b, &lh::DateBox::LostFocus, b, [b] { b->SetBackColor(kNormalColour); });
        boxes_[i] = b;
    }

    auto* label1 = new QLabel(QStringLiteral("Start"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label1->setGeometry(rectTw(0, 240, 495, 255));
    label1->setFont(designFont);
    auto* label2 = new QLabel(QStringLiteral("End"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label2->setGeometry(rectTw(0, 600, 495, 255));
    label2->setFont(designFont);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setSizeGripEnabled(false);
    StatusBar1_->setGeometry(rectTw(0, 1350, kWidthTw, 375));
    StatusBar1_->setFont(designFont);
    panel1_ = new QLabel(StatusBar1_);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel2_ = new QLabel(StatusBar1_);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    // Panel1 takes one share of the width and Panel2, which carries the validation line, takes
    // four.
    StatusBar1_->addWidget(panel1_, 1);
    StatusBar1_->addWidget(panel2_, 4);

    auto* label3 = new QLabel(QStringLiteral("Quick Entry"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setGeometry(rectTw(120, 1000, 855, 255));
    label3->setFont(designFont);

    cboQuickEntry_ = new QComboBox(this);
    cboQuickEntry_->setObjectName(QStringLiteral("cboQuickEntry"));
    cboQuickEntry_->setEditable(false);
    cboQuickEntry_->addItems(QuickEntryItems());
    cboQuickEntry_->setCurrentIndex(-1);
    cboQuickEntry_->setGeometry(rectTw(1080, 960, 4215, 315));
    cboQuickEntry_->setFont(designFont);
    // The caption whole in this font: the list makes room, its right edge stays.
    const int captionRight = label3->x() + label3->sizeHint().width();
    // geometry().right() is the last pixel inside the label, so this holds only when the caption's
    // preferred width overflows its design width. The label then widens, and the list's left edge
    // moves to the caption's end plus px(60) = 4 pixels, never left of where it was.
    if (captionRight > label3->geometry().right()) {
        label3->resize(label3->sizeHint().width(), label3->height());
        const QRect list = cboQuickEntry_->geometry();
        cboQuickEntry_->setGeometry(QRect(QPoint(qMax(list.left(), captionRight + px(60)), list.top()), list.bottomRight()));
    }
    // A choice by the clerk (mouse or keys) runs the list's Click.
    connect(cboQuickEntry_, &QComboBox::activated, this, [this](int) { cboQuickEntry_Click(); });

    // Tab order: the boxes down each column, then the list.
    for (int i = 0; i + 1 < DateCount; ++i)
        setTabOrder(boxes_[i], boxes_[i + 1]);
    setTabOrder(boxes_[DateCount - 1], cboQuickEntry_);
    StatusBar1_->setFocusPolicy(Qt::NoFocus);

    resize(sizeHint());
}

PaymentPeriods::~PaymentPeriods() = default;

QSize PaymentPeriods::sizeHint() const
{
    return QSize(px(kWidthTw), px(kHeightTw));
}

QString PaymentPeriods::StatusText() const
{
    return panel2_->text();
}

// ---- stored properties -------------------------------------------------------

void PaymentPeriods::applyBackColor()
{
    // A plain colour is 0x00BBGGRR; a system colour code (top bit set)
    // leaves the desktop's own background.
    QPalette p = palette();
    // With the top bit set the value is a system colour. Otherwise the low three bytes are red,
    // green and blue, counting up from the lowest: 0x0000FF00 gives QColor(0, 255, 0).
    if (backColor_ & 0x80000000u)
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    else
        p.setColor(QPalette::Window, QColor(backColor_ & 0xFF, (backColor_ >> 8) & 0xFF, (backColor_ >> 16) & 0xFF));
    setPalette(p);
    setAutoFillBackground(true);
}

void PaymentPeriods::SetBackColor(quint32 colour)
{
    backColor_ = colour;
    applyBackColor();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void PaymentPeriods::SetForeColor(qint32 colour)
{
    foreColor_ = colour;
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void PaymentPeriods::SetEnabled(bool on)
{
    enabled_ = on;
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void PaymentPeriods::SetFont(const QFont& f)
{
    // Sets the font of this widget only; the boxes, labels and list keep their pinned design font.
    setFont(f);
    emit PropertyChanged(QStringLiteral("Font"));
}

void PaymentPeriods::SetBackStyle(qint16 v)
{
    backStyle_ = v;
    emit PropertyChanged(QStringLiteral("BackStyle"));
}

void PaymentPeriods::SetBorderStyle(qint16 v)
{
    borderStyle_ = v;
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

// ---- dates -------------------------------------------------------------------

QString PaymentPeriods::DatePropertyName(int index)
{
    static const char* names[DateCount] = {"DiscountStart", "DiscountEnd", "FaceStart",
                                           "FaceEnd", "PenaltyStart", "PenaltyEnd"};
    // Indexes the table directly with no range check; the callers shown pass only 0..5, after
    // their own check or from their loops.
    return QString::fromLatin1(names[index]);
}

QVariant PaymentPeriods::Date(int index) const
{
    if (index < 0 || index >= DateCount)
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Termdial"));
    return boxes_[index]->Value();
}

void PaymentPeriods::SetDate(int index, const QVariant& v)
{
    if (index < 0 || index >= DateCount)
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Termdial"));
    // If SetValue throws, the exception leaves before PropertyChanged, so a refused Let announces
    // nothing.
    boxes_[index]->SetValue(v); // its change handling runs at once
    emit PropertyChanged(DatePropertyName(index));
}

void PaymentPeriods::onBoxChanged()
{
    validateAndNotify(true);
}

void PaymentPeriods::validateAndNotify(bool boxChanged)
{
    const bool wasValid = valid_;
    ValidatePeriods();
    bool allDates = true;
    // allDates is false while any box holds no complete date, and then a box change raises Change
    // only if Valid flips. Example: emptying one box of a valid set turns Valid false and raises
    // one Change carrying a null date; emptying a second box raises nothing.
    for (auto* b : boxes_)
        if (b->IsNull())
            allDates = false;
    // Hosts enable their Import button from Valid on Change, so a change of
    // Valid is always announced, also when a box has just been emptied.
    if ((boxChanged && allDates) || valid_ != wasValid)
        emit Change(boxes_[0]->date(), boxes_[1]->date(), boxes_[2]->date(),
                    boxes_[3]->date(), boxes_[4]->date(), boxes_[5]->date());
}

void PaymentPeriods::ValidatePeriods()
{
    const std::optional<Fault> fault = faultOf(dates(), ValidPeriods);
    panel2_->setText(fault ? QString::fromLatin1(fault->status) : QStringLiteral("All Payment Periods Valid"));
    valid_ = !fault;
}

std::array<QDate, PaymentPeriods::DateCount> PaymentPeriods::dates() const
{
    std::array<QDate, DateCount> d;
    for (int i = 0; i < DateCount; ++i)
        d[i] = boxes_[i]->date();
    return d;
}

std::optional<PaymentPeriods::WrongBox> PaymentPeriods::Wrong(Check check) const
{
    // Runs faultOf on the dates as they are now rather than reading valid_, and hands back the box
    // and the host's text, not the status line.
    if (const std::optional<Fault> fault = faultOf(dates(), check))
        return WrongBox{fault->box, fault->text};
    return std::nullopt;
}

QString PaymentPeriods::BoxCaption(int index)
{
    if (index < 0 || index >= DateCount)
        throw lh::Error::subscriptOutOfRange(QStringLiteral("Termdial"));
    // Index 3, for example, takes column caption "Face" and, being odd, "End": "Face End".
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kPeriodCaptions[index / 2]),
                                       index % 2 == 0 ? QStringLiteral("Start") : QStringLiteral("End"));
}

void PaymentPeriods::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // boxChanged is false, so showing raises Change only when Valid flips; the design dates stay
    // invalid, so a fresh control raises nothing.
    validateAndNotify(false);
}

// ---- quick entry -------------------------------------------------------------

int PaymentPeriods::QuickEntryID() const
{
    return cboQuickEntry_->currentIndex();
}

void PaymentPeriods::cboQuickEntry_Click()
{
    // The year is read from lh::appClock at each click, so the same preset chosen after New Year
    // fills the new year. Index -1 gives an empty list, and no box is written.
    const QList<QDate> dates = QuickEntryDates(cboQuickEntry_->currentIndex(), lh::appClock().now().date().year());
    // Each SetValue emits Changed, so validation runs after each of up to six writes, and one
    // preset can raise Change several times.
    for (int i = 0; i < dates.size(); ++i)
        boxes_[i]->SetValue(dates[i]);
}

void PaymentPeriods::selectQuickEntry(int index)
{
    // -1 is accepted and clears the selection. The check runs before anything changes, so a
    // refused index keeps both the selection and the dates.
    if (index < -1 || index >= cboQuickEntry_->count())
        throw lh::Error(380, QStringLiteral("Termdial"), QStringLiteral("Invalid property value"));
    cboQuickEntry_->setCurrentIndex(index);
    cboQuickEntry_Click();
}

void PaymentPeriods::SetQuickEntryID(int index)
{
    selectQuickEntry(index);
    // Emitted only after selectQuickEntry returns; a thrown error 380 skips it.
    emit PropertyChanged(QStringLiteral("QuickEntryID"));
}

// ---- property bag ------------------------------------------------------------

QFont PaymentPeriods::ambientFont() const
{
    // The host is the parent widget; without a parent the application font is used.
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void PaymentPeriods::InitProperties()
{
    // Resets foreColor_, enabled_, the two styles and the font; backColor_, the dates and the
    // preset are left as they are.
    foreColor_ = 0;
    enabled_ = false;
    backStyle_ = 0;
    borderStyle_ = 0;
    setFont(ambientFont());
}

void PaymentPeriods::ReadProperties(const lh::PropertyBag& bag)
{
    // Read as a 64-bit integer and narrowed, as WriteProperties stores it as qint64. The default
    // 0x8000000F has its top bit set, so applyBackColor shows the desktop's background.
    backColor_ = static_cast<quint32>(bag.ReadProperty(QStringLiteral("BackColor"), 0x8000000Fu).toLongLong());
    applyBackColor();
    foreColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), 0).toInt();
    enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
    const QVariant f = bag.ReadProperty(QStringLiteral("Font"), ambientFont());
    // A stored value that does not convert to QFont leaves the current font.
    if (f.canConvert<QFont>())
        setFont(f.value<QFont>());
    backStyle_ = static_cast<qint16>(bag.ReadProperty(QStringLiteral("BackStyle"), 0).toInt());
    borderStyle_ = static_cast<qint16>(bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt());
    // Each stored date goes through DateBox::SetValue, so a stored Null empties its box, and each
    // write validates and may raise Change. A bag with no QuickEntryID reads 0, so the preset then
    // overwrites these dates for the current year.
    for (int i = 0; i < DateCount; ++i)
        boxes_[i]->SetValue(bag.ReadProperty(DatePropertyName(i), DesignDate()));
    // Last: the stored preset, filled for the current year over the dates
    // just read (none, -1, keeps them).
    selectQuickEntry(bag.ReadProperty(QStringLiteral("QuickEntryID"), 0).toInt());
}

void PaymentPeriods::WriteProperties(lh::PropertyBag& bag) const
{
    // Each value is written with the same default that ReadProperties uses for it, so a bag that
    // keeps only values differing from their defaults reads back the same control. QuickEntryID's
    // default of 0 differs from a fresh control's -1, so that -1 is kept.
    bag.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<qint64>(backColor_), QVariant::fromValue<qint64>(0x8000000F));
    bag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, 0);
    bag.WriteProperty(QStringLiteral("Enabled"), enabled_, false);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont());
    bag.WriteProperty(QStringLiteral("BackStyle"), int(backStyle_), 0);
    bag.WriteProperty(QStringLiteral("BorderStyle"), int(borderStyle_), 0);
    for (int i = 0; i < DateCount; ++i)
        bag.WriteProperty(DatePropertyName(i), boxes_[i]->Value(), DesignDate());
    bag.WriteProperty(QStringLiteral("QuickEntryID"), QuickEntryID(), 0);
}
