/*
 * Implements the four-part parcel number entry. Each part is a QLineEdit with a PartValidator
 * built from its row of kPartDefs, and Value joins the parts with '-'. A typed change goes from
 * textChanged to partChanged. That looks the identifier up in Parcels, recolours the captions and
 * emits ParcelFound or ParcelInvalid at once, then starts the one-shot timer whose timeout emits
 * Changed. The event filter on every part paints focus colours, reformats a part it leaves and
 * routes keys through handleKeyDown and handleKeyPress. The flags setting_ and reformatting_ keep
 * text changes made by the code from counting as typed ones.
 */
#include "levyhall/parcels/parcelentry.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/propertybag.h"
#include "platform/ui/prompter.h"
#include "platform/ui/twips.h"
#include "toolvane/handlerguard.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// One part's layout: caption, display format for lh::Format, edit pattern, box width, and how many
// digits may stand left and right of the point, which PartValidator uses when trimming padding
// zeros.
struct PartDef {
    const char* caption;
    const char* format;
    const char* pattern; // what the box accepts while it is edited
    int widthTwips;
    int wholeDigits;
    int decimals;
};

constexpr int kPartHeightTwips = 615;

// Indexed by part number, so this order is the order of the parts on screen and in Value's joined
// text.
const PartDef kPartDefs[ParcelEntry::kParts] = {
    {"District", "00", R"(\d{0,2})", 495, 2, 0},
    {"Map", "000", R"(\d{0,3})", 615, 3, 0},
    {"Block", "000.0", R"(\d{0,3}(\.\d?)?)", 855, 3, 1},
    {"Parcel", "000.00", R"(\d{0,3}(\.\d{0,2})?)", 1095, 3, 2},
};

// A part's number box edits its number in its format: the zeros that pad the
// number are no typed digits, so a digit typed into a full part takes the
// place of a padding zero (leading zeros of the whole number, else the zeros
// right of the cursor) instead of being refused.
class PartValidator : public QRegularExpressionValidator {
public:
    PartValidator(const PartDef& def, QObject* parent)
        : QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(def.pattern)), parent), def_(def)
    {
    }

    // Only text the plain pattern refuses is reworked. Leading zeros go first, then zeros at or
    // right of the cursor in the whole part, then trailing decimal zeros right of the cursor. Map
    // showing 012 with 3 typed at the end gives 0123, which becomes 123. Map showing 100 with 5
    // typed after the 1 gives 1500, which becomes 150. Parcel 012.50 with 7 typed after the 5
    // gives 012.570, which becomes 012.57.
    State validate(QString& input, int& pos) const override
    {
        const State plain = QRegularExpressionValidator::validate(input, pos);
        if (plain != Invalid)
            return plain;
        QString t = input;
        int p = pos;
        const auto wholeLength = [&t] {
            const qsizetype point = t.indexOf(QLatin1Char('.'));
            return int(point < 0 ? t.size() : point);
        };
        while (wholeLength() > def_.wholeDigits && t.startsWith(QLatin1Char('0'))) {
            t.remove(0, 1);
            // The cursor moves left with each removed leading zero, so it stays after the typed
            // digit.
            p = std::max(0, p - 1);
        }
        while (wholeLength() > def_.wholeDigits && p < wholeLength() && t.at(p) == QLatin1Char('0'))
            t.remove(p, 1);
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        while (point >= 0 && t.size() - point - 1 > def_.decimals && t.size() - 1 >= p && t.endsWith(QLatin1Char('0')))
            t.chop(1);
        int q = p;
        // If nothing was removed, or the result still fails the pattern, the keystroke is refused
        // as the plain validator would refuse it.
        if (t == input || QRegularExpressionValidator::validate(t, q) != Acceptable)
            return Invalid;
        // input and pos are written back only on success, so the box shows the trimmed text with
        // its cursor after the new digit.
        input = t;
        pos = p;
        return Acceptable;
    }

private:
    // Refers to an entry of the namespace-level kPartDefs table, so it outlives every validator.
    const PartDef& def_;
};

const QColor kFocusColour(255, 255, 0);     // &H0000FFFF
const QColor kIdleColour(192, 255, 255);    // &H00FFFFC0
const QColor kFoundColour(128, 255, 128);
const QColor kInvalidColour(255, 128, 128);

ParcelEntry::FinderSource& finderSource()
{
    // Empty until setFinderSource is called; Find then falls back to ownFinder.
    static ParcelEntry::FinderSource source;
    return source;
}

QWidget* ownFinder()
{
    // QPointer turns null if the finder is deleted, so the next call makes a new one, without a
    // parent.
    static QPointer<frmFilter> finder;
    if (!finder)
        finder = new frmFilter;
    return finder;
}

} // namespace

QString ParcelEntry::partFormat(int index)
{
    return QString::fromLatin1(kPartDefs[index].format);
}

void ParcelEntry::setFinderSource(FinderSource source)
{
    finderSource() = std::move(source);
}

ParcelEntry::ParcelEntry(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPointSize(7);
    QFont numberFont(QStringLiteral("Liberation Mono")); // printed as Lucida Console
    numberFont.setStyleHint(QFont::Monospace);
    for (int k = 0; k < kParts; ++k) {
        const PartDef& d = kPartDefs[k];
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("fraNum%1").arg(k));
        box->setFixedSize(lh::twipsToPixels(d.widthTwips), lh::twipsToPixels(kPartHeightTwips));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* cap = new QLabel(QString::fromLatin1(d.caption), box);
        cap->setObjectName(QStringLiteral("lblCaption%1").arg(k));
        cap->setFont(captionFont);
        cap->setAlignment(Qt::AlignCenter);
        cap->setAutoFillBackground(true);
        auto* num = new QLineEdit(box);
        num->setObjectName(QStringLiteral("txtNum%1").arg(k));
        num->setFont(numberFont);
        num->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        num->setValidator(new PartValidator(d, num));
        // Each part starts as zero in its format, e.g. 000.0 for Block; the textChanged handler is
        // connected only afterwards, so this is no change.
        num->setText(lh::Format(0.0, partFormat(k)));
        num->installEventFilter(this);
        lh::SelectOnClick(num);
        col->addWidget(cap);
        col->addWidget(num, 1);
        row->addWidget(box);
        num_[k] = num;
        cap_[k] = cap;
        // readOnly_ is still false here, so every part starts in the idle colour.
        paintNumberArea(k, false);
        connect(num, &QLineEdit::textChanged, this, [this] {
            // reformatting_ is raised only around the reformat on FocusOut, so showing a part in
            // its format again is not reported.
            if (!reformatting_)
                partChanged();
        });
    }
    row->addStretch(1);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(nullptr);

    tmrRaiseChangeEvent_ = new QTimer(this);
    tmrRaiseChangeEvent_->setObjectName(QStringLiteral("tmrRaiseChangeEvent"));
    tmrRaiseChangeEvent_->setSingleShot(true);
    tmrRaiseChangeEvent_->setInterval(kChangeInterval);
    connect(tmrRaiseChangeEvent_, &QTimer::timeout, this, [this] {
        guarded("tmrRaiseChangeEvent_Timer", [this] { raiseChangeEvent(); });
    });
}

ParcelEntry::~ParcelEntry() = default;

// ---- value -------------------------------------------------------------------------------------

QString ParcelEntry::Value()
{
    // Each part is read as a number and formatted again, so a part still being edited as 4.5
    // counts as 004.5: parts 1, 23, 4.5, 6.7 give 01-023-004.5-006.70. The result is also stored
    // in value_.
    QStringList parts;
    for (int k = 0; k < kParts; ++k)
        parts << lh::Format(lh::Val(num_[k]->text()), partFormat(k));
    value_ = parts.join(QLatin1Char('-'));
    return value_;
}

void ParcelEntry::setValue(const QString& value)
{
    value_ = value;
    // setting_ silences partChanged for the first three parts. It is lowered before the last, so a
    // change of Parcel is reported like a typed one. Items past the fourth are ignored; 01-023
    // leaves Block and Parcel at 0.
    setting_ = true;
    const QStringList items = value.split(QLatin1Char('-'));
    for (int k = 0; k < kParts; ++k) {
        if (k == kParts - 1)
            setting_ = false;
        setPart(k, k < items.size() ? lh::Val(items[k]) : 0.0);
    }
    setting_ = false;
    // Looks the identifier up even when no part changed, so the captions and signals match the new
    // value.
    Lookup();
    propertiesChanged_ = true;
}

void ParcelEntry::setReadOnly(bool on)
{
    readOnly_ = on;
    for (QLineEdit* n : num_) {
        n->setReadOnly(on);
        // Repainted with each part's focus, since a read-only part never shows the focus colour.
        paintNumberArea(indexOf(n), n->hasFocus());
    }
    propertiesChanged_ = true;
}

void ParcelEntry::setDefaultDistrict(int district)
{
    // An out-of-range district throws before anything changes; within range, the parts are reset
    // through Clear.
    if (district < 0 || district > 255)
        throw lh::Error(6, QStringLiteral("ParcelEntry"), QStringLiteral("Overflow"));
    defaultDistrict_ = district;
    Clear();
    propertiesChanged_ = true;
}

void ParcelEntry::setCaptionBackcolor(const QVariant& colour)
{
    captionBackcolor_ = colour;
    propertiesChanged_ = true;
}

void ParcelEntry::ReadProperties(const lh::PropertyBag& bag)
{
    // The stored Value goes to value_ only; the parts end as Clear leaves them, through
    // setDefaultDistrict below.
    value_ = bag.ReadProperty(QStringLiteral("Value"), QString()).toString();
    readOnly_ = bag.ReadProperty(QStringLiteral("ReadOnly"), false).toBool();
    for (QLineEdit* n : num_)
        n->setReadOnly(readOnly_);
    captionBackcolor_ = bag.ReadProperty(QStringLiteral("CaptionBackcolor"), 0);
    const int district = bag.ReadProperty(QStringLiteral("DefaultDistrict"), 0).toInt();
    try {
        setDefaultDistrict(district);
    } catch (const lh::Error&) {
        setDefaultDistrict(0);
    }
}

void ParcelEntry::WriteProperties(lh::PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Value"), value_, QString());
    bag.WriteProperty(QStringLiteral("ReadOnly"), readOnly_, false);
    bag.WriteProperty(QStringLiteral("DefaultDistrict"), defaultDistrict_, 0);
    bag.WriteProperty(QStringLiteral("CaptionBackcolor"), captionBackcolor_, 0);
}

// ---- methods -----------------------------------------------------------------------------------

void ParcelEntry::Clear()
{
    try {
        setPart(0, defaultDistrict_);
        for (int k = 1; k < kParts; ++k)
            setPart(k, 0);
        // The focus goes to Map because District already holds the default.
        focusPart(1);
    } catch (...) {
        // a lookup that fails here leaves the parts as they are
    }
}

void ParcelEntry::ReadyBarCode()
{
    // Unlike Clear, District is zeroed too and takes the focus, and no failure of a lookup is
    // caught here.
    for (int k = 0; k < kParts; ++k)
        setPart(k, 0);
    focusPart(0);
}

void ParcelEntry::Find()
{
    // A host-supplied source wins; a source that returns null makes Find do nothing.
    QWidget* finder = finderSource() ? finderSource()() : ownFinder();
    if (!finder)
        return;
    finder->setProperty("RS", QStringLiteral("SELECT *  FROM qFind"));
    finder->setProperty("Title", QStringLiteral("Select Parcel from the list below"));
    finder->setProperty("FieldDefs", QStringLiteral("PARID~20|Owner's~40~L|Address 1~30~L|Address 2~30~L|"
                                                    "Address 3~30~L|Location~30~l|Book~10~l|Page~10~l"));
    // Only a QDialog is run modally; any other widget is read for FoundID at once.
    if (auto* dialog = qobject_cast<QDialog*>(finder))
        dialog->exec();
    const QVariant found = finder->property("FoundID");
    // The finder hands back 0 (or nothing) when it was cancelled.
    const QString id = found.isNull() ? QString() : found.toString().trimmed();
    if (id.isEmpty() || id == QLatin1String("0"))
        return;
    setValue(id);
}

void ParcelEntry::MoveParcel(int step)
{
    if (parcelCount() <= 0)
        return;
    const QString current = Value();
    // Any step above zero moves forward, zero or below moves back. The query compares identifiers
    // as text, so 01-023-004.5-006.70 sorts after 01-023-004.5-006.00.
    const lh::db::SqlText sql = step > 0 ? lh::db::SqlText("Select ParID From Parcels Where ParID > ? Order By ParID Limit 1")
                                         : lh::db::SqlText("Select ParID From Parcels Where ParID < ? Order By ParID Desc Limit 1");
    const QVariant next = database().value(sql, {current});
    // With no neighbour, at the first or last parcel, the value stays as it is.
    if (!next.isValid() || next.isNull())
        return;
    setValue(next.toString());
}

// ---- lookup and change reporting ----------------------------------------------------------------

lh::db::Connection& ParcelEntry::database() const
{
    // db_ is not owned, so a host that hands one in keeps it alive while the control uses it.
    return db_ ? *db_ : ProgramDatabase();
}

double ParcelEntry::parcelCount()
{
    // The count comes back as text read by lh::Val; each call also refreshes value_ through Value.
    const QVariant n = database().value("Select Count(*) From Parcels Where PARID=?", {Value()});
    return lh::Val(n.toString());
}

void ParcelEntry::Lookup()
{
    const bool found = parcelCount() > 0;
    for (QLabel* cap : cap_) {
        QPalette p = cap->palette();
        p.setColor(QPalette::Window, found ? kFoundColour : kInvalidColour);
        cap->setPalette(p);
    }
    if (found)
        emit ParcelFound(Value());
    else
        emit ParcelInvalid();
}

void ParcelEntry::partChanged()
{
    if (setting_)
        return;
    guarded("txtNum_Change", [this] { Lookup(); });
    // The timer starts on the first change and is not restarted, so Changed comes kChangeInterval
    // after the first change of a burst. Changes at 0, 100 and 200 ms give one Changed at 250 ms
    // with the value then. Lookup runs on every change.
    if (!tmrRaiseChangeEvent_->isActive())
        tmrRaiseChangeEvent_->start();
}

void ParcelEntry::raiseChangeEvent()
{
    tmrRaiseChangeEvent_->stop();
    emit Changed(Value());
}

void ParcelEntry::setPart(int index, double number)
{
    // Only a change of the text is a change of the part, as in a number box.
    // A part that already holds the number keeps its text, its selection and
    // its cursor: the host writes the entry's own number back when its change
    // report finds the parcel (the parcel screen's record display), and that
    // may come while the clerk is still typing the rest of the number.
    QLineEdit* n = num_[index];
    const QString text = lh::Format(number, partFormat(index));
    // With Block focused and showing 4.5, writing 4.5 keeps 4.5 although its format gives 004.5.
    if (n->text() == text || (n->hasFocus() && lh::Val(n->text()) == number))
        return;
    n->setText(text);
}

void ParcelEntry::focusPart(int index)
{
    QLineEdit* n = num_[index];
    n->setFocus(Qt::OtherFocusReason);
    // Selecting all makes the next digit replace the part's number.
    n->selectAll();
}

void ParcelEntry::paintNumberArea(int index, bool focused)
{
    QLineEdit* n = num_[index];
    QPalette p = n->palette();
    // A read-only part keeps the idle colour even with the focus.
    p.setColor(QPalette::Base, focused && !readOnly_ ? kFocusColour : kIdleColour);
    n->setPalette(p);
}

int ParcelEntry::indexOf(QObject* o) const
{
    for (int k = 0; k < kParts; ++k)
        if (num_[k] == o)
            return k;
    // -1 for anything that is not a part's box, which eventFilter passes on untouched.
    return -1;
}

bool ParcelEntry::guarded(const char* handler, const std::function<void()>& work)
{
    return RunGuarded(QStringLiteral("Sub '%1' of User Control 'ParcelEntry'").arg(QLatin1String(handler)),
                      QStringLiteral("ParcelEntry"), work);
}

// ---- focus and keys -----------------------------------------------------------------------------

void ParcelEntry::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Whenever the control itself takes the focus or is shown, Map gets it with its text selected.
    focusPart(1);
}

void ParcelEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    focusPart(1);
}

bool ParcelEntry::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        paintNumberArea(index, true);
        // A part that takes the focus is selected whole, so typing replaces
        // its number. At once: keys already on their way (a scanner, a fast
        // clerk) go into the part after this. After a click, the click itself
        // would place the cursor and clear the selection: the part is
        // selected when the button is released (SelectOnClick).
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            num_[index]->selectAll();
        break;
    }
    case QEvent::FocusOut: {
        paintNumberArea(index, false);
        // Show the number in its format again; the value has not changed.
        reformatting_ = true;
        // Block typed as 4.5 shows 004.5 again on leaving.
        num_[index]->setText(lh::Format(lh::Val(num_[index]->text()), partFormat(index)));
        reformatting_ = false;
        break;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        bool taken = true; // a key whose handling failed goes no further
        // handleKeyPress runs only when handleKeyDown left the key alone; if the work throws,
        // taken stays true and the key is dropped.
        guarded("txtNum_KeyDown", [&] { taken = handleKeyDown(index, k) || handleKeyPress(index, k); });
        if (taken)
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // Keep the parts' keys from the host form's shortcuts.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F8 || k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown
            || (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier)) {
            // Accepting the override makes Qt deliver these keys as ordinary key presses to the
            // part, where handleKeyDown acts on them.
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ParcelEntry::handleKeyDown(int, QKeyEvent* e)
{
    // The keypad flag is dropped so keypad Enter counts as Enter; keys with any other qualifier,
    // Ctrl+F aside, pass on untouched.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_F && mods == Qt::ControlModifier) {
        Find();
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit Accept(Value());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_F8:
        Clear();
        return true;
    case Qt::Key_PageDown:
        MoveParcel(+1);
        return true;
    case Qt::Key_PageUp:
        MoveParcel(-1);
        return true;
    default:
        return false;
    }
}

bool ParcelEntry::handleKeyPress(int index, QKeyEvent* e)
{
    const QString ch = e->text();
    // Keys without text reach the box, except Delete and Backspace while read-only.
    if (ch.isEmpty())
        return readOnly_ && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace);
    if (ch == QLatin1String("{"))
        ReadyBarCode(); // the brace itself goes on and is refused by the number box
    // While read-only, every character is swallowed.
    if (readOnly_)
        return true;
    if (ch == QLatin1String("/") && index > 0) {
        // setPart may keep a focused part's text when it already reads 0; the select-all follows
        // either way.
        setPart(index, 0);
        num_[index]->selectAll();
        return true;
    }
    if (ch == QLatin1String("*") && index > 0) {
        focusPart(index - 1);
        return true;
    }
    if (ch == QLatin1String("-")) {
        // In Parcel, '-' is swallowed without moving.
        if (index < kParts - 1)
            focusPart(index + 1);
        return true;
    }
    return false;
}
