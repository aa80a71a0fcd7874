/*
 * Builds the property sheet widget and lays out its rows. An outer frame holds a vertical scroll
 * bar and an inner panel, and every row's name box and editor are children of that inner panel.
 * Rows stack with a 15-twip overlap, and scrolling moves the inner panel up by whole row steps.
 * The row factories make the name box first and then the editor for the field's type, placing the
 * editor beside the name box. fullLayout, guarded by layoutFlag_, re-stacks the rows and resizes
 * the scroll range. Values go to the settings store as one entry, designer settings go through a
 * property bag, and every failure is caught and passed to gw::reportError with a location text.
 */
#include "controls/gridwell/kopropertycontrol.h"

#include "controls/gridwell/editors/kofieldeditor.h"
#include "controls/gridwell/editorsbridge.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kosimplecheck.h"
#include "platform/ui/twips.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

namespace {

// Builds the location text for this control; for example, loc("Sub", "Refresh") passes "Sub",
// "Refresh", "User Control" and "koPropertyControl" to gw::location.
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "User Control", "koPropertyControl"); }

// 17 pixels at 15 twips a pixel is 255 twips. scrollWidth() reads the width back from the bar
// itself.
constexpr int kScrollPixels = 17; // 255 twips

void colours(QWidget* w, lh::OleColor fore, lh::OleColor back)
{
    gw::setBoxColours(w, fore, back);
}

// Row text boxes are flat with a thin line around them; rows overlap by one
// line so neighbours share it.
void flatBox(QLineEdit* box)
{
    box->setFrame(false);
    // Starts every box with black text on white; AddField then repaints name boxes in the sheet's
    // name colours.
    gw::setBoxColours(box, 0, 0xFFFFFF);
}

// CBool of a row value: Empty is false, True/False texts, numbers.
bool toBool(const QVariant& v)
{
    // Empty is handled before the text path, so it reads as false instead of reaching the number
    // parse.
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Any other value is judged by its text; for example, the number 2 gives "2", which parses as
    // nonzero and reads as true.
    const QString t = gw::textOf(v).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto n = lh::ParseNumber(t);
    // Text that is neither True, False nor a number, such as "yes", throws a type mismatch;
    // AddCheckBox catches and reports it.
    if (!n)
        throw lh::Error::typeMismatch();
    return *n != 0;
}

} // namespace

koPropertyControl::koPropertyControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("koPropertyControl"));
    picOuter_ = new QFrame(this);
    picOuter_->setObjectName(QStringLiteral("picOuter"));
    picOuter_->setAutoFillBackground(true);
    // The bar starts with range 0..0 and disabled; CalcSlider sets its real range once rows exist.
    vscroll_ = new QScrollBar(Qt::Vertical, picOuter_);
    vscroll_->setObjectName(QStringLiteral("VScroll1"));
    vscroll_->setFixedWidth(kScrollPixels);
    vscroll_->setRange(0, 0);
    vscroll_->setSingleStep(1);
    vscroll_->setPageStep(1);
    // With tracking off, valueChanged comes only when the slider is released, while sliderMoved
    // below scrolls the rows live during a drag.
    vscroll_->setTracking(false);
    vscroll_->setEnabled(false);
    picInner_ = new QWidget(picOuter_);
    picInner_->setObjectName(QStringLiteral("picInner"));
    picInner_->setAutoFillBackground(true);
    // setBackColor and setAppearance then apply the default colour and frame to the panels, which
    // also emits PropertyChanged during construction.
    fields_ = std::make_unique<::Fields>(this);
    setBackColor(backColor_);
    setAppearance(appearance_);

    // Only a finished scroll-bar move records firstRow_; a drag moves the rows without changing
    // it.
    connect(vscroll_, &QScrollBar::valueChanged, this, [this](int v) {
        scrollTo(v);
        firstRow_ = v;
    });
    connect(vscroll_, &QScrollBar::sliderMoved, this, [this](int v) { scrollTo(v); });
}

koPropertyControl::~koPropertyControl()
{
    // Rows first: their fields let go of the controls before the panels go.
    fields_.reset();
}

::Fields& koPropertyControl::Fields()
{
    // Points the collection back at this sheet each time it is handed out.
    fields_->setSheet(this);
    return *fields_;
}

QWidget* koPropertyControl::InnerPicBox() const { return picInner_; }
QWidget* koPropertyControl::OuterPicBox() const { return picOuter_; }

double koPropertyControl::outerWidth() const { return lh::pixelsToTwips(picOuter_->width()); }
double koPropertyControl::outerHeight() const { return lh::pixelsToTwips(picOuter_->height()); }
double koPropertyControl::scrollWidth() const { return lh::pixelsToTwips(vscroll_->width()); }

void koPropertyControl::RaiseChangedEvent(Field* f)
{
    // While a designer shows the sheet (userMode false), edits do not reach the host through
    // Changed.
    if (userMode)
        emit Changed(f);
}

void koPropertyControl::ShowRow(QLineEdit* nameBox)
{
    // A name box's twip top is relative to the inner panel; adding innerTop() gives its position
    // inside the outer panel.
    auto rowTop = [&] { return innerTop() + gw::twipGeometry(nameBox).top(); };
    auto rowBottom = [&] { return rowTop() + gw::twipGeometry(nameBox).height(); };
    // Each step moves the rows by a positive row step; the count bounds the
    // loops all the same.
    int guard = fields_->Count() + 2;
    // Scrolls down one row at a time until the row's bottom fits. Example with RowHeight 315 (a
    // 300-twip step), a row at top 900 and an outer height of 900: the bottom is 1215, then 915 at
    // FirstRow 1, then 615 at FirstRow 2, where it stops.
    while (rowBottom() > outerHeight() && guard-- > 0)
        setFirstRow(FirstRow() + 1);
    guard = fields_->Count() + 2;
    // Then scrolls up while the row's top is above the visible area, never going below row 0.
    while (rowTop() < 0 && guard-- > 0 && FirstRow() > 0)
        setFirstRow(FirstRow() - 1);
}

void koPropertyControl::ClearSelectedRows() { fields_->ClearSelectedRows(); }

void koPropertyControl::SetFocus()
{
    try {
        // Item(1) is the first row; when there is none, the failure is reported as an object not
        // set.
        Field* f = fields_->Item(1);
        if (!f)
            throw lh::Error::objectNotSet(QStringLiteral("koPropertyControl"));
        f->SetFocus();
    } catch (...) {
        gw::reportError(loc("Sub", "SetFocus"));
    }
}

void koPropertyControl::placeInner()
{
    // The inner panel is as wide as the outer one minus the scroll bar, never negative.
    const double innerWidth = std::max(0.0, outerWidth() - scrollWidth());
    // One pixel is added to the height because the last row's bottom line lies 15 twips below
    // innerHeight_: innerHeight_ counts each row as its height minus the 15-twip overlap.
    picInner_->setGeometry(0, lh::twipsToPixels(int(std::lround(innerTop_))), lh::twipsToPixels(int(std::lround(innerWidth))),
                           lh::twipsToPixels(int(std::lround(innerHeight_))) + 1);
}

void koPropertyControl::scrollTo(int row)
{
    // Each row scrolled out moves the panel up by one row step. For example, RowHeight 315 at row
    // 3 gives innerTop_ of -(300 × 3) = -900 twips, which is -60 pixels.
    innerTop_ = -(rowHeight_ - 15) * row;
    placeInner();
}

void koPropertyControl::setFirstRow(int row)
{
    try {
        // The scroll bar's value is left as it was, so the bar and firstRow_ can disagree until
        // the bar is next moved.
        firstRow_ = row;
        scrollTo(row);
    } catch (...) {
        gw::reportError(loc("Property", "FirstRow"));
    }
}

void koPropertyControl::setBackColor(lh::OleColor c)
{
    try {
        backColor_ = c;
        // Both panels get the colour, so the area below the last row matches the sheet's
        // background.
        for (QWidget* w : {static_cast<QWidget*>(picOuter_), picInner_}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, lh::oleColorToQColor(c));
            w->setPalette(p);
        }
        emit PropertyChanged(QStringLiteral("BackColor"));
    } catch (...) {
        gw::reportError(loc("Property", "BackColor"));
    }
}

void koPropertyControl::setAppearance(int a)
{
    appearance_ = a;
    // Only Appearance 1 draws a sunken panel; every other value leaves the frame off.
    picOuter_->setFrameStyle(a == 1 ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    emit PropertyChanged(QStringLiteral("Appearance"));
}

void koPropertyControl::setSheetFont(const QFont& f)
{
    // setFont raises a FontChange event, which changeEvent below passes on to the inner panel and
    // every row.
    setFont(f);
}

void koPropertyControl::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::FontChange)
        return;
    try {
        picInner_->setFont(font());
        // An editor may report a change as its font changes (a path shortened
        // anew); rows the host adds meanwhile already take the new font.
        for (const QPointer<Field>& f : fields_->snapshot())
            if (f && f->Sheet() == this)
                f->setFieldFont(font());
        emit PropertyChanged(QStringLiteral("Font"));
    } catch (...) {
        gw::reportError(loc("Property", "Font"));
    }
}

void koPropertyControl::Refresh(bool redraw)
{
    // With redraw, fullLayout recalculates the slider itself.
    if (redraw) {
        fullLayout();
        return;
    }
    try {
        CalcSlider();
    } catch (...) {
        gw::reportError(loc("Sub", "Refresh"));
    }
    layoutFlag_ = false;
}

void koPropertyControl::CalcSlider()
{
    try {
        // The range is the laid-out rows minus the rows that fit, plus one, rounded half to even.
        // Example: 10 rows, an outer height of 1500 and RowHeight 315 give 10 - 4.76 + 1 = 6.24,
        // so the maximum is 6. With 3 rows the result is below 1 and the bar is disabled.
        const double n = lh::RoundHalfEven(laidOut_ - outerHeight() / rowHeight_ + 1);
        if (n > 0) {
            // Above 32767, the largest 16-bit signed value, the range overflows and is reported.
            if (n > 32767)
                throw lh::Error::overflow(QStringLiteral("koPropertyControl"));
            vscroll_->setMinimum(0);
            vscroll_->setMaximum(int(n)); // a value above n comes down to n
            vscroll_->setEnabled(true);
        } else {
            // A disabled bar keeps its old range and value.
            vscroll_->setEnabled(false);
        }
    } catch (...) {
        gw::reportError(loc("Sub", "CalcSlider"));
    }
}

void koPropertyControl::fullLayout()
{
    // The slider is recalculated even when a layout is already running, so a nested call still
    // updates the range.
    CalcSlider();
    if (layoutFlag_)
        return;
    layoutFlag_ = true;
    try {
        // Placing an editor may make it report a change, and the host may
        // add or remove rows in its Changed handler (its own full layout is
        // refused meanwhile). The walk goes over the rows as they stood and
        // is run again over the new rows; a host that keeps changing them
        // gets a few rounds, not an endless loop.
        for (int round = 0; round < 4; ++round) {
            // The rows' generation changes whenever the host adds or removes rows during
            // layoutRows.
            const quint64 generation = fields_->generation();
            layoutRows();
            if (fields_->generation() == generation)
                break;
        }
        // After the rows are placed, the inner panel takes the new innerHeight_ and the slider
        // takes the new laidOut_.
        placeInner();
        CalcSlider();
    } catch (...) {
        gw::reportError(loc("Sub", "Refresh"));
    }
    // The flag is cleared also after a failure, so later layouts still run.
    layoutFlag_ = false;
}

void koPropertyControl::layoutRows()
{
    // Resets the laid-out height and count because they are rebuilt from only the visible rows
    // below.
    innerHeight_ = 0;
    laidOut_ = 0;
    double top = 0;
    // Editors get the width left after the scroll bar, the name column and 40 twips, never
    // negative. For example, 4000 - (255 + 750) - 40 = 2955.
    const double editorWidth = std::max(0.0, outerWidth() - (scrollWidth() + nameWidth_) - 40);
    for (const QPointer<Field>& f : fields_->snapshot()) {
        // A row the host removed meanwhile has left the collection.
        if (!f || f->Sheet() != this)
            continue;
        QLineEdit* nb = f->FieldNameControl();
        // Hidden rows and rows without a name box take no space and are not counted in laidOut_.
        if (!f->Visible() || !nb)
            continue;
        QRectF g = gw::twipGeometry(nb);
        // Keeps the name box's left edge but moves it to the running top with the current column
        // width and row height.
        g = QRectF(g.left(), top, nameWidth_, rowHeight_);
        gw::setTwipGeometry(nb, g);
        if (QWidget* ed = f->EditorWidget()) {
            const QRectF eg = gw::twipGeometry(ed);
            // The editor starts 25 twips inside the name box's right edge, overlapping the shared
            // line, and keeps its own height.
            gw::setTwipGeometry(ed, QRectF(g.left() + g.width() - 25, g.top(), editorWidth, eg.height()));
        }
        // Advances by the row height less the 15-twip overlap; with RowHeight 315, rows stand at
        // 0, 300 and 600, and innerHeight_ ends at 900.
        top += g.height() - 15;
        innerHeight_ = top;
        ++laidOut_;
    }
}

void koPropertyControl::resizeEvent(QResizeEvent*)
{
    // The flag is shared by all sheets on a thread, not kept per sheet.
    static thread_local bool reported = false;
    try {
        picOuter_->setGeometry(0, 0, width(), height());
        const double innerWidth = outerWidth() - scrollWidth();
        // The scroll bar is 60 twips (4 pixels) shorter than the outer panel.
        const double barHeight = outerHeight() - 60;
        // A sheet too small for the scroll bar, or shorter than 60 twips, fails here before
        // anything else is moved.
        if (innerWidth < 0 || barHeight < 0)
            throw lh::Error::invalidProcedureCall(QStringLiteral("koPropertyControl"));
        placeInner();
        vscroll_->setGeometry(picOuter_->width() - vscroll_->width(), 0, vscroll_->width(), lh::twipsToPixels(int(barHeight)));
        // A successful resize re-arms the report for the next time the window becomes too small.
        reported = false;
        fullLayout();
    } catch (...) {
        // A window dragged too small reports once, not at every step.
        if (!reported)
            gw::reportError(loc("Sub", "UserControl_Resize"));
        reported = true;
    }
}

void koPropertyControl::setFieldNameWidth(double w)
{
    try {
        // Returns without a report or PropertyChanged. For example, with a 3000-twip-wide widget
        // and a 255-twip bar, widths up to 2745 are accepted.
        if (scrollWidth() + w > lh::pixelsToTwips(width()))
            return;
        nameWidth_ = w;
        emit PropertyChanged(QStringLiteral("FieldNameWidth"));
        fullLayout();
    } catch (...) {
        gw::reportError(loc("Property", "FieldNameWidth"));
    }
}

void koPropertyControl::setRowHeight(double h)
{
    try {
        // Rows overlap by 15 twips: anything not above that gives no row step.
        if (!(h > 15))
            throw lh::Error::invalidProcedureCall(QStringLiteral("koPropertyControl"));
        rowHeight_ = h;
        emit PropertyChanged(QStringLiteral("RowHeight"));
    } catch (...) {
        gw::reportError(loc("Property", "RowHeight"));
    }
}

void koPropertyControl::AutoSizeFieldNameWidths()
{
    try {
        // Starts at 0 so the column can also shrink; a sheet with no rows gets a zero-width
        // column.
        nameWidth_ = 0;
        const QFontMetrics fm(font());
        for (Field* f : *fields_) {
            // For example, a name 50 pixels wide is 750 twips, which gives a column of 900 twips.
            const double w = lh::pixelsToTwips(fm.horizontalAdvance(f->Name())) * 1.2;
            if (w > nameWidth_)
                nameWidth_ = w;
        }
        // The width is set directly, so setFieldNameWidth's room check is skipped and no
        // PropertyChanged goes out.
        fullLayout();
    } catch (...) {
        gw::reportError(loc("Sub", "AutoSizeFieldNameWidths"));
    }
}

void koPropertyControl::setFieldNameBackColor(lh::OleColor c)
{
    try {
        // The colour is stored first; a row without a name box stops the loop, leaving later rows
        // in their old colours.
        nameBackColor_ = c;
        for (Field* f : *fields_) {
            QLineEdit* nb = f->FieldNameControl();
            if (!nb)
                throw lh::Error::objectNotSet(QStringLiteral("koPropertyControl"));
            colours(nb, nameForeColor_, c);
        }
        emit PropertyChanged(QStringLiteral("FieldNameBackColor"));
    } catch (...) {
        gw::reportError(loc("Property", "FieldNameBackColor"));
    }
}

void koPropertyControl::setFieldNameForeColor(lh::OleColor c)
{
    try {
        nameForeColor_ = c;
        for (Field* f : *fields_) {
            QLineEdit* nb = f->FieldNameControl();
            if (!nb)
                throw lh::Error::objectNotSet(QStringLiteral("koPropertyControl"));
            colours(nb, c, nameBackColor_);
        }
        emit PropertyChanged(QStringLiteral("FieldNameForeColor"));
    } catch (...) {
        gw::reportError(loc("Property", "FieldNameForeColor"));
    }
}

// ------------------------------------------------------------ row factories

QLineEdit* koPropertyControl::AddField()
{
    QLineEdit* box = nullptr;
    try {
        // The counter goes up once per row, here. Each editor factory reuses the current number,
        // so the name box and editor of a row match (FieldName7 with TextBox7), and AddField must
        // run before that row's AddEditor.
        const int n = gw::nextRowNumber();
        box = new QLineEdit(picInner_);
        box->setObjectName(QStringLiteral("FieldName%1").arg(n));
        box->hide();
        double top = 0;
        // The new row goes below the last row that has a name box, one overlap up; a name box at
        // top 600 with height 315 gives a top of 900.
        for (Field* f : *fields_) {
            if (QLineEdit* nb = f->FieldNameControl()) {
                const QRectF g = gw::twipGeometry(nb);
                top = g.top() + g.height() - 15;
            }
        }
        flatBox(box);
        colours(box, nameForeColor_, nameBackColor_);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus); // Tab skips the name boxes
        gw::setTwipGeometry(box, QRectF(0, top, nameWidth_, rowHeight_));
        // This is the full height of the new row, whereas layoutRows counts only the row step.
        innerHeight_ = top + rowHeight_;
        placeInner();
        CalcSlider();
    } catch (...) {
        gw::reportError(loc("Function", "AddField"));
    }
    // The box is returned even when a later step failed, so the caller can get a row that is only
    // partly set up.
    return box;
}

// What every editor shares once it is made: place it beside the row's name
// box, size it to the rest of the row, then show it. A negative width fails before the editor is shown.
template <class W>
W* koPropertyControl::placeEditor(W* w, Field* f, double widthAdjust, const char*)
{
    QLineEdit* nb = f->FieldNameControl();
    if (!nb)
        throw lh::Error::objectNotSet(QStringLiteral("koPropertyControl"));
    const QRectF g = gw::twipGeometry(nb);
    const QRectF now = gw::twipGeometry(w);
    // Moves the editor beside the name box at its current width before the width check, so a
    // failing width still leaves it there, hidden.
    gw::setTwipGeometry(w, QRectF(g.left() + g.width() - 25, g.top(), now.width(), rowHeight_));
    // The remaining width, e.g. 4000 - (255 + 750) - 40 = 2955 twips; date pickers pass 30 instead
    // of 40.
    const double width = outerWidth() - (scrollWidth() + nameWidth_) - widthAdjust;
    if (width < 0)
        throw lh::Error::invalidProcedureCall(QStringLiteral("koPropertyControl"));
    gw::setTwipGeometry(w, QRectF(g.left() + g.width() - 25, g.top(), width, rowHeight_));
    w->show();
    return w;
}

QLineEdit* koPropertyControl::AddTextBox(Field* f)
{
    QLineEdit* box = nullptr;
    try {
        box = new QLineEdit(picInner_);
        box->setObjectName(QStringLiteral("TextBox%1").arg(gw::currentRowNumber()));
        box->hide();
        flatBox(box);
        placeEditor(box, f, 40, "AddTextBox");
        // A Null value raises error 94 in textOf; it is reported after the box is already shown,
        // and the box stays empty.
        box->setText(gw::textOf(f->Value()));
    } catch (...) {
        gw::reportError(loc("Function", "AddTextBox"));
    }
    return box;
}

QLineEdit* koPropertyControl::AddNumeric(Field* f)
{
    QLineEdit* box = nullptr;
    try {
        box = new QLineEdit(picInner_);
        box->setObjectName(QStringLiteral("Numeric%1").arg(gw::currentRowNumber()));
        box->hide();
        flatBox(box);
        placeEditor(box, f, 40, "AddNumeric");
        box->setText(gw::textOf(f->Value()));
    } catch (...) {
        gw::reportError(loc("Function", "AddNumeric"));
    }
    return box;
}

koSimpleCheck* koPropertyControl::AddCheckBox(Field* f)
{
    koSimpleCheck* chk = nullptr;
    try {
        chk = new koSimpleCheck(picInner_);
        chk->setObjectName(QStringLiteral("koSimpleCheck%1").arg(gw::currentRowNumber()));
        chk->hide();
        placeEditor(chk, f, 40, "AddCheckBox");
        // A value toBool cannot read is reported, and the already shown check keeps its default
        // state.
        chk->setValue(toBool(f->Value()) ? 1 : 0);
    } catch (...) {
        gw::reportError(loc("Function", "AddCheckBox"));
    }
    return chk;
}

QDateEdit* koPropertyControl::AddDatePicker(Field* f)
{
    QDateEdit* dp = nullptr;
    try {
        dp = new QDateEdit(picInner_);
        dp->setObjectName(QStringLiteral("DTPicker%1").arg(gw::currentRowNumber()));
        dp->hide();
        dp->setCalendarPopup(true);
        dp->setDisplayFormat(lh::QtDateFormat(lh::formats::ShortDate));
        dp->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
        // Today's date is set first, so a value that is not a date leaves the picker showing
        // today.
        dp->setDate(lh::appClock().now().date());
        placeEditor(dp, f, 30, "AddDatePicker");
        QDateTime d;
        if (gw::toDate(f->Value(), &d))
            dp->setDate(d.date());
    } catch (...) {
        gw::reportError(loc("Function", "AddDatePicker"));
    }
    return dp;
}

QWidget* koPropertyControl::AddEditor(Field* f)
{
    switch (f->FieldType()) {
    case ftText: return AddTextBox(f);
    case ftNumeric: return AddNumeric(f);
    case ftCheckBox: return AddCheckBox(f);
    case ftCombo: return AddComboBox(f);
    case ftDate: return AddDatePicker(f);
    case ftSlider: return AddSliderValue(f);
    case ftFileSelector: return AddFileSelectorField(f);
    case ftFolderSelector: return AddFolderSelectorField(f);
    case ftMemo: return AddMemoField(f);
    // Unknown field types get no editor.
    default: return nullptr;
    }
}

namespace {
// Gives the object-name prefix for the editors built by the factory macro; other types get an
// empty prefix.
const char* editorPrefix(int type)
{
    switch (type) {
    case ftCombo: return "koComboField";
    case ftSlider: return "koSliderValue";
    case ftFileSelector: return "koFileSelectorField";
    case ftFolderSelector: return "koFolderSelectorField";
    case ftMemo: return "koMemoField";
    default: return "";
    }
}
} // namespace

// Each expansion defines one factory. A type gw::makeEditor cannot build returns nullptr with
// nothing placed. The slider gets its value as a whole number through lh::CLng, and the other
// editors get it as text.
#define GW_EDITOR_FACTORY(FUNC, TYPE)                                                                   \
    QWidget* koPropertyControl::FUNC(Field* f)                                                          \
    {                                                                                                   \
        QWidget* ed = nullptr;                                                                          \
        try {                                                                                           \
            ed = gw::makeEditor(TYPE, picInner_);                                                       \
            if (!ed)                                                                                    \
                return nullptr;                                                                         \
            ed->setObjectName(QLatin1String(editorPrefix(TYPE)) + QString::number(gw::currentRowNumber())); \
            ed->hide();                                                                                 \
            placeEditor(ed, f, 40, #FUNC);                                                              \
            if (TYPE == ftSlider)                                                                       \
                gw::setEditorValue(ed, TYPE, lh::CLng(f->Value()));                                     \
            else                                                                                        \
                gw::setEditorValue(ed, TYPE, gw::textOf(f->Value()));                                   \
        } catch (...) {                                                                                 \
            gw::reportError(loc("Function", #FUNC));                                                    \
        }                                                                                               \
        return ed;                                                                                      \
    }

GW_EDITOR_FACTORY(AddComboBox, ftCombo)
GW_EDITOR_FACTORY(AddSliderValue, ftSlider)
GW_EDITOR_FACTORY(AddFileSelectorField, ftFileSelector)
GW_EDITOR_FACTORY(AddFolderSelectorField, ftFolderSelector)
GW_EDITOR_FACTORY(AddMemoField, ftMemo)

#undef GW_EDITOR_FACTORY

// ------------------------------------------------------- settings store

namespace {
bool placeGiven(const lh::SettingAt& place)
{
    // The section is checked before the key, so only the first missing one is named.
    const char* missing = place.section().trimmed().isEmpty() ? "Section is not optional!"
                          : place.key().trimmed().isEmpty() ? "Setting is not optional!" : nullptr;
    if (missing) {
        lh::MsgBox(QLatin1String(missing), lh::vbOKOnly | lh::vbCritical, QLatin1String(gw::kControlTitle));
        return false;
    }
    return true;
}
} // namespace

void koPropertyControl::SaveValuesToRegistry(const lh::SettingsApp& app, const lh::SettingAt& place)
{
    try {
        if (!placeGiven(place))
            return;
        QString text;
        for (Field* f : *fields_) {
            QString v = gw::textOf(f->Value());
            // Line breaks inside a value become %CRLF%, so each row stays on one line of the
            // entry.
            v.replace(QLatin1String("\r\n"), QLatin1String("%CRLF%"));
            // For example, A = "1" and B = "x\r\ny" give "\r\nA=1\r\nB=x%CRLF%y".
            text += QLatin1String("\r\n") + f->Name() + QLatin1Char('=') + v;
        }
        // mid(2) drops the leading separator; a sheet with no rows saves an empty entry.
        lh::SaveSetting(app, place, text.mid(2));
    } catch (...) {
        gw::reportError(loc("Sub", "SaveValuesToRegistry"));
    }
}

void koPropertyControl::GetValuesFromRegistry(const lh::SettingsApp& app, const lh::SettingAt& place)
{
    try {
        if (!placeGiven(place))
            return;
        const QString text = lh::GetSetting(app, place);
        // An empty or absent entry leaves every value as it is.
        if (text.isEmpty())
            return;
        for (const QString& entry : text.split(QLatin1String("\r\n"))) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            // Splits at the first '='; an entry without one uses the whole entry as both the name
            // and the value.
            const QString name = eq >= 0 ? entry.left(eq) : entry;
            Field* f = fields_->Item(name);
            // Names with no matching row are skipped, so stored values for removed rows do no
            // harm.
            if (!f)
                continue;
            QString value = eq >= 0 ? entry.mid(eq + 1) : entry;
            value.replace(QLatin1String("%CRLF%"), QLatin1String("\r\n"));
            f->setValue(value);
        }
    } catch (...) {
        gw::reportError(loc("Sub", "GetValuesFromRegistry"));
    }
}

// ------------------------------------------------------ designer settings

void koPropertyControl::WriteProperties(koPropertyBag& bag) const
{
    try {
        // The default font is the parent's font, or the application font when there is no parent.
        const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
        // Each default here equals the member's initial value in the class.
        bag.WriteProperty(QStringLiteral("BackColor"), uint(backColor_), uint(lh::kSysButtonFace));
        bag.WriteProperty(QStringLiteral("ForeColor"), uint(foreColor_), uint(0));
        bag.WriteProperty(QStringLiteral("Enabled"), enabledFlag_, false);
        bag.WriteProperty(QStringLiteral("Font"), font(), ambient);
        bag.WriteProperty(QStringLiteral("BackStyle"), backStyle_, 0);
        bag.WriteProperty(QStringLiteral("BorderStyle"), borderStyle_, 0);
        bag.WriteProperty(QStringLiteral("FieldNameWidth"), nameWidth_, 750.0);
        bag.WriteProperty(QStringLiteral("RowHeight"), rowHeight_, 315.0);
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
        bag.WriteProperty(QStringLiteral("Appearance"), appearance_, 1);
        bag.WriteProperty(QStringLiteral("FieldNameBackColor"), uint(nameBackColor_), uint(lh::kSysWindow));
        bag.WriteProperty(QStringLiteral("FieldNameForeColor"), uint(nameForeColor_), uint(lh::kSysWindowText));
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_WriteProperties"));
    }
}

void koPropertyControl::ReadProperties(const koPropertyBag& bag)
{
    try {
        const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
        // The outer panel only: the inner one keeps its colour until BackColor is set.
        backColor_ = bag.ReadProperty(QStringLiteral("BackColor"), uint(lh::kSysButtonFace)).toUInt();
        QPalette p = picOuter_->palette();
        p.setColor(QPalette::Window, lh::oleColorToQColor(backColor_));
        picOuter_->setPalette(p);
        foreColor_ = bag.ReadProperty(QStringLiteral("ForeColor"), uint(0)).toUInt();
        enabledFlag_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        // setFont triggers changeEvent, which updates the inner panel and the rows and emits
        // PropertyChanged("Font").
        setFont(bag.ReadProperty(QStringLiteral("Font"), ambient).value<QFont>());
        backStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 0).toInt();
        borderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        // Stored directly, so the room check of setFieldNameWidth is skipped and no layout runs.
        nameWidth_ = bag.ReadProperty(QStringLiteral("FieldNameWidth"), 750.0).toDouble();
        // A stored height of 15 twips or less is reported, and the current height stays.
        setRowHeight(bag.ReadProperty(QStringLiteral("RowHeight"), 315.0).toDouble());
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        setAppearance(bag.ReadProperty(QStringLiteral("Appearance"), 1).toInt());
        // Only the stored colours change; existing name boxes keep their colours until the setters
        // run.
        nameBackColor_ = bag.ReadProperty(QStringLiteral("FieldNameBackColor"), uint(lh::kSysWindow)).toUInt();
        nameForeColor_ = bag.ReadProperty(QStringLiteral("FieldNameForeColor"), uint(lh::kSysWindowText)).toUInt();
    } catch (...) {
        gw::reportError(loc("Sub", "UserControl_ReadProperties"));
    }
}
