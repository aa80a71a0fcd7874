/*
 * A typed row of the property sheet: one field owns a read-only name box and one editor, both
 * asked from the sheet when the type is first set. The editor is held in the pointer that matches
 * its class, and m_Editor holds each editor the bridge builds (combo, slider, file, folder and
 * memo). bindEditor routes every edit to editorChanged, which stores the value, emits Changed and
 * then has the sheet raise its own event. Setters store their state and pass it on to whichever
 * control exists, and each catches errors and reports them under the property's name. Kill and
 * destroyControls detach the controls and then delete them.
 */
#include "controls/gridwell/field.h"

#include "controls/gridwell/editorsbridge.h"
#include "controls/gridwell/gridwelllib.h"
#include "controls/gridwell/kosimplecheck.h"
#include "controls/gridwell/rowsheet.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeZone>
#include <QValidator>

namespace {

// Builds the place reported with an error from the kind ("Property", "Sub", ...), the procedure,
// and this module's fixed class name.
QString loc(const char* kind, const char* proc) { return gw::location(kind, proc, "Class Module", "Field"); }

using gw::sendTab;

// Limits what a clerk types or pastes into a text row to `size` characters.
// A text already longer (written by code) is left whole: edits that do not
// make it longer still go through.
class LengthGuard : public QValidator {
public:
    // last_ starts at the box's present length, so text that code wrote past the limit is allowed
    // at that full length until an edit makes it shorter.
    LengthGuard(int size, QLineEdit* box) : QValidator(box), size_(size), last_(int(box->text().size()))
    {
        // The box already holds the candidate text while it is validated, so
        // the length before the edit is kept here.
        connect(box, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = int(t.size()); });
    }
    State validate(QString& input, int& pos) const override
    {
        // The limit is the larger of size_ and the length before the edit. Example: with size 5
        // and "abcdefgh" (8) from code, typing a ninth character is cut back; after a deletion to
        // 7, textChanged sets last_ to 7 and the limit becomes 7.
        const int allowed = std::max(size_, last_);
        if (input.size() <= allowed)
            return Acceptable;
        // Cut what was just inserted (the characters before the caret).
        const int excess = int(input.size()) - allowed;
        // Example: size 5, "abc" with last_ 3, "wxyz" pasted at the start gives "wxyzabc" with pos
        // 4; allowed 5, excess 2, from 2, so "yz" goes and "wxabc" remains with the caret at 2.
        const int from = std::max(0, pos - excess);
        input.remove(from, pos - from);
        pos = from;
        // When the caret is nearer the start than the excess, from stops at 0 and less is removed,
        // so the text can still be too long and the edit is refused.
        return input.size() <= allowed ? Acceptable : Invalid;
    }

private:
    int size_;
    int last_;
};

// Line edits take their colours through gw::setBoxColours. Any other widget gets its Text and Base
// palette roles from the converted OLE colours.
void setColours(QWidget* w, lh::OleColor fore, lh::OleColor back)
{
    if (qobject_cast<QLineEdit*>(w)) {
        gw::setBoxColours(w, fore, back);
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Text, lh::oleColorToQColor(fore));
    p.setColor(QPalette::Base, lh::oleColorToQColor(back));
    w->setPalette(p);
}

} // namespace

// Each field owns its own DropDownValues, built with the per-row tag. Only Fields can call this
// private constructor.
Field::Field() : ddv_(std::make_unique<::DropDownValues>(::DropDownValues::OfARow{})) {}

Field::~Field() = default;

QLineEdit* Field::FieldNameControl() const { return m_FieldNameControl.data(); }
QLineEdit* Field::ValueTextBox() const { return m_ValueTextBox.data(); }
QLineEdit* Field::ValueNumeric() const { return m_ValueNumeric.data(); }
koSimpleCheck* Field::ValueCheckBox() const { return m_ValueCheckBox.data(); }
QDateEdit* Field::ValueDate() const { return m_ValueDate.data(); }

// Picks the pointer that matches type_. For ftNone and the bridge types it returns m_Editor, which
// stays null until setFieldType runs. A QPointer reads null once its widget is deleted.
QWidget* Field::EditorWidget() const
{
    switch (type_) {
    case ftText: return m_ValueTextBox.data();
    case ftNumeric: return m_ValueNumeric.data();
    case ftCheckBox: return m_ValueCheckBox.data();
    case ftDate: return m_ValueDate.data();
    default: return m_Editor.data();
    }
}

// The objectNotSet thrown here is caught by the caller's own handler, which reports it.
gw::RowSheet& Field::sheet() const
{
    if (!sheet_)
        throw lh::Error::objectNotSet(QStringLiteral("Field"));
    return *sheet_;
}

// The description shows as the name box's tooltip; focusRoutine also puts it into the sheet's
// description label.
void Field::setDescription(const QString& d)
{
    try {
        description_ = d;
        if (m_FieldNameControl)
            m_FieldNameControl->setToolTip(d);
    } catch (...) {
        gw::reportError(loc("Property", "Description"));
    }
}

// Only file and folder rows reach the bridge. Every other row, and any error that is reported,
// gives an empty string.
QString Field::InitDir() const
{
    try {
        if (m_Editor && (type_ == ftFileSelector || type_ == ftFolderSelector))
            return gw::editorInitDir(m_Editor, type_);
    } catch (...) {
        gw::reportError(loc("Property", "InitDir"));
    }
    return {};
}

void Field::setInitDir(const QString& dir)
{
    try {
        if (m_Editor && (type_ == ftFileSelector || type_ == ftFolderSelector))
            gw::setEditorInitDir(m_Editor, type_, dir);
    } catch (...) {
        gw::reportError(loc("Property", "InitDir"));
    }
}

QString Field::Title() const
{
    try {
        if (m_Editor && (type_ == ftFileSelector || type_ == ftFolderSelector))
            return gw::editorTitle(m_Editor, type_);
    } catch (...) {
        gw::reportError(loc("Property", "Title"));
    }
    return {};
}

void Field::setTitle(const QString& title)
{
    try {
        if (m_Editor && (type_ == ftFileSelector || type_ == ftFolderSelector))
            gw::setEditorTitle(m_Editor, type_, title);
    } catch (...) {
        gw::reportError(loc("Property", "Title"));
    }
}

// Only a file selector row has a filter; every other type falls through to the empty string.
QString Field::Filter() const
{
    try {
        if (m_Editor && type_ == ftFileSelector)
            return gw::editorFilter(m_Editor);
    } catch (...) {
        gw::reportError(loc("Property", "Filter"));
    }
    return {};
}

void Field::setFilter(const QString& filter)
{
    try {
        if (m_Editor && type_ == ftFileSelector)
            gw::setEditorFilter(m_Editor, filter);
    } catch (...) {
        gw::reportError(loc("Property", "Filter"));
    }
}

// min_ is stored for every type, so Min() returns it even where no control uses it. A date row
// applies it only when gw::toDate converts it, and a slider row applies it after CLng. A limit set
// before setFieldType is stored but is not sent to the editor built later.
void Field::setMin(const QVariant& v)
{
    try {
        min_ = v;
        QDateTime d;
        if (type_ == ftDate && m_ValueDate && gw::toDate(v, &d))
            m_ValueDate->setMinimumDate(d.date());
        else if (type_ == ftSlider && m_Editor)
            gw::setEditorMin(m_Editor, lh::CLng(v));
    } catch (...) {
        gw::reportError(loc("Property", "Min"));
    }
}

void Field::setMax(const QVariant& v)
{
    try {
        max_ = v;
        QDateTime d;
        if (type_ == ftDate && m_ValueDate && gw::toDate(v, &d))
            m_ValueDate->setMaximumDate(d.date());
        else if (type_ == ftSlider && m_Editor)
            gw::setEditorMax(m_Editor, lh::CLng(v));
    } catch (...) {
        gw::reportError(loc("Property", "Max"));
    }
}

// Text and numeric boxes take focus only while enabled. The checkbox uses its own SetFocus, and
// the bridge editors go through focusEditor.
void Field::SetFocus()
{
    try {
        switch (type_) {
        case ftText:
            if (m_ValueTextBox && m_ValueTextBox->isEnabled())
                m_ValueTextBox->setFocus(Qt::OtherFocusReason);
            break;
        case ftNumeric:
            if (m_ValueNumeric && m_ValueNumeric->isEnabled())
                m_ValueNumeric->setFocus(Qt::OtherFocusReason);
            break;
        case ftCheckBox:
            if (m_ValueCheckBox)
                m_ValueCheckBox->SetFocus();
            break;
        case ftDate:
            if (m_ValueDate)
                m_ValueDate->setFocus(Qt::OtherFocusReason);
            break;
        default:
            if (m_Editor)
                gw::focusEditor(m_Editor);
        }
    } catch (...) {
        gw::reportError(loc("Sub", "SetFocus"));
    }
}

void Field::setEnabled(bool on)
{
    try {
        // The early return relies on enabled_ matching the widgets. A change made straight on a
        // widget is therefore not undone by setting the same value again.
        if (on == enabled_)
            return;
        enabled_ = on;
        if (m_FieldNameControl)
            m_FieldNameControl->setEnabled(on);
        if (type_ == ftCheckBox && m_ValueCheckBox)
            m_ValueCheckBox->setEnabled(on);
        else if (QWidget* e = EditorWidget()) {
            if (m_Editor && e == m_Editor.data())
                gw::setEditorEnabled(e, on);
            else
                e->setEnabled(on);
        }
    } catch (...) {
        gw::reportError(loc("Property", "Enabled"));
    }
}

void Field::setName(const QString& name)
{
    try {
        name_ = name;
        if (m_FieldNameControl)
            m_FieldNameControl->setText(QLatin1Char(' ') + name);
        if (type_ == ftMemo && m_Editor)
            gw::setEditorFieldName(m_Editor, name);
    } catch (...) {
        gw::reportError(loc("Property", "Name"));
    }
}

void Field::setVisible(bool on)
{
    try {
        if (on == visible_)
            return;
        visible_ = on;
        if (m_FieldNameControl)
            m_FieldNameControl->setVisible(on);
        if (QWidget* e = EditorWidget()) {
            if (m_Editor && e == m_Editor.data())
                gw::setEditorVisible(e, on);
            else
                e->setVisible(on);
        }
    } catch (...) {
        gw::reportError(loc("Property", "Visible"));
    }
}

// An object set through setValueObject comes first while it is alive. Combo rows read their editor
// live: through the bridge when item data is in use (with no editor this reports objectNotSet and
// yields an empty string), otherwise as the combo's current text. Every other row returns the
// cached value_.
QVariant Field::Value() const
{
    try {
        if (valueObject_)
            return QVariant::fromValue<QObject*>(valueObject_.data());
        if (type_ == ftCombo) {
            if (ddv_->UseComboItemData()) {
                if (!m_Editor)
                    throw lh::Error::objectNotSet(QStringLiteral("Field"));
                return gw::editorValue(m_Editor, ftCombo);
            }
            QComboBox* cb = m_Editor ? gw::editorCombo(m_Editor) : nullptr;
            return cb ? cb->currentText() : QString();
        }
        return value_;
    } catch (...) {
        gw::reportError(loc("Property", "Value"));
        return QString();
    }
}

// For text and numeric rows, setText emits textChanged when the text changes. editorChanged then
// replaces value_ with the box's reading and emits Changed. The date row blocks its signals.
void Field::setValue(const QVariant& v)
{
    try {
        valueObject_.clear();
        value_ = v;
        writeToEditor();
    } catch (...) {
        gw::reportError(loc("Property", "Value"));
    }
}

// No control is written, and value_ is emptied. Once the object is destroyed, the QPointer reads
// null and Value falls back to value_ or to the combo.
void Field::setValueObject(QObject* o)
{
    value_ = QVariant();
    valueObject_ = o;
}

void Field::writeToEditor()
{
    // A copy is taken because the checkbox case rewrites value_.
    const QVariant v = value_;
    switch (type_) {
    case ftText:
        if (m_ValueTextBox && gw::isShowable(v)) {
            // The length limit is the clerk's: a value from code stays whole.
            const QValidator* guard = m_ValueTextBox->validator();
            m_ValueTextBox->setValidator(nullptr);
            m_ValueTextBox->setText(gw::textOf(v));
            m_ValueTextBox->setValidator(guard);
        }
        break;
    case ftNumeric:
        if (m_ValueNumeric)
            m_ValueNumeric->setText(gw::textOf(gw::val(gw::textOf(v))));
        break;
    case ftCheckBox:
        // "true", in any case and with spaces around it, is stored as "1". The box is then checked
        // when val of the stored text is not zero, so "TRUE" and "1" check it and "0" clears it.
        if (gw::textOf(v).trimmed().toUpper() == QLatin1String("TRUE"))
            value_ = QStringLiteral("1");
        if (m_ValueCheckBox)
            m_ValueCheckBox->setValue(gw::val(gw::textOf(value_)) != 0 ? 1 : 0);
        break;
    case ftDate: {
        QDateTime d;
        if (m_ValueDate && gw::toDate(v, &d)) {
            // No dateChanged is emitted, so writing a date raises no Changed, and value_ keeps the
            // value as it was given.
            const QSignalBlocker block(m_ValueDate.data());
            m_ValueDate->setDate(d.date());
        }
        break;
    }
    case ftSlider:
        if (m_Editor)
            gw::setEditorValue(m_Editor, ftSlider, gw::roundLong(gw::val(gw::textOf(v))));
        break;
    case ftCombo:
    case ftFileSelector:
    case ftFolderSelector:
    case ftMemo:
        if (m_Editor)
            gw::setEditorValue(m_Editor, type_, gw::textOf(v));
        break;
    default:
        break;
    }
}

void Field::setFieldType(int type)
{
    try {
        // The type can be set only once. While it is still ftNone, a call that passes ftNone
        // changes nothing, so a later call can still set the type.
        if (type_ != ftNone) {
            lh::MsgBox(QStringLiteral("Field:") + name_ + QStringLiteral("\r\nCan't Change Field Type once it has already been set!"),
                       lh::vbOKOnly, QLatin1String(gw::kLibraryTitle));
            return;
        }
        if (type == ftNone)
            return;
        // type_ is stored first because the switch below, EditorWidget and bindEditor all go by it
        // while the row is built.
        type_ = lFieldTypes(type);
        gw::RowSheet& c = sheet();
        QLineEdit* nb = c.AddField();
        m_FieldNameControl = nb;
        if (nb) {
            nb->installEventFilter(this);
            nb->setVisible(true);
            // The name box is moved to the sheet's left edge (0 twips); its top, width and height
            // stay as they were.
            QRectF g = gw::twipGeometry(nb);
            g.moveLeft(0);
            gw::setTwipGeometry(nb, g);
        }
        QWidget* editor = c.AddEditor(this);
        switch (type_) {
        case ftText:
            // qobject_cast gives null when the sheet returns some other class. bindEditor then
            // does nothing and the row has no editor.
            m_ValueTextBox = qobject_cast<QLineEdit*>(editor);
            bindEditor(m_ValueTextBox);
            break;
        case ftNumeric:
            m_ValueNumeric = qobject_cast<QLineEdit*>(editor);
            bindEditor(m_ValueNumeric);
            break;
        case ftCheckBox:
            m_ValueCheckBox = qobject_cast<koSimpleCheck*>(editor);
            bindEditor(m_ValueCheckBox);
            break;
        case ftCombo:
            m_Editor = editor;
            // The combo editor is also handed to DropDownValues, which fills its lines.
            ddv_->setComboEditor(editor);
            break;
        case ftDate:
            m_ValueDate = qobject_cast<QDateEdit*>(editor);
            bindEditor(m_ValueDate);
            break;
        case ftSlider:
        case ftFileSelector:
        case ftFolderSelector:
            m_Editor = editor;
            break;
        case ftMemo:
            m_Editor = editor;
            if (m_Editor)
                gw::setEditorFieldName(m_Editor, name_);
            break;
        default:
            break;
        }
        // Each editor kept in m_Editor is bound once here. The typed editors were bound in the
        // switch.
        if (m_Editor)
            bindEditor(m_Editor);
    } catch (...) {
        gw::reportError(loc("Property", "FieldType"));
    }
}

// Text, numeric and date editors get this object as event filter, for focus and keys. The checkbox
// and the bridge editors report focus through their own signals instead. Every change signal ends
// in editorChanged.
void Field::bindEditor(QWidget* w)
{
    if (!w)
        return;
    switch (type_) {
    case ftText: {
        auto* box = static_cast<QLineEdit*>(w);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString& t) { editorChanged(t, "m_ValueTextBox_Change"); });
        break;
    }
    case ftNumeric: {
        auto* box = static_cast<QLineEdit*>(w);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString& t) { editorChanged(gw::val(t), "m_ValueNumeric_Change"); });
        break;
    }
    case ftCheckBox: {
        auto* chk = static_cast<koSimpleCheck*>(w);
        connect(chk, &koSimpleCheck::Click, this, [this] {
            if (m_ValueCheckBox)
                editorChanged(m_ValueCheckBox->Value(), "m_ValueCheckBox_Click");
        });
        connect(chk, &koSimpleCheck::HasFocus, this, [this] { focusRoutine(); });
        break;
    }
    case ftDate: {
        auto* dp = static_cast<QDateEdit*>(w);
        dp->installEventFilter(this);
        connect(dp, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            // A picked date is stored as midnight UTC of that day.
            editorChanged(QDateTime(d, QTime(0, 0), Qt::UTC), "m_ValueDate_Change");
        });
        break;
    }
    default: {
        // Indexed by type: entries 4, 6, 7, 8 and 9 name the combo, slider, file, folder and memo
        // handlers. These names are used only as the location when an error is reported.
        static const char* const handlers[] = {"", "", "", "", "m_ValueComboBox_Change", "", "m_SliderValue_Change",
                                               "m_FileSelector_Change", "m_FolderSelector_Change", "m_Memo_Change"};
        const char* handler = (type_ >= 0 && type_ <= 9) ? handlers[type_] : "";
        const int t = type_;
        gw::connectEditor(
            w, t, this,
            [this, handler, t] {
                // The Change callback reads the editor value again through the bridge. The
                // m_Editor check skips it once the editor is gone.
                if (m_Editor)
                    editorChanged(gw::editorValue(m_Editor, t), handler);
            },
            [this] { focusRoutine(); });
        break;
    }
    }
}

// Order: store, then emit the field's Changed, then the sheet's event. A field whose sheet_ is
// null (taken off its sheet) emits only its own signal.
void Field::editorChanged(const QVariant& newValue, const char* handler)
{
    try {
        valueObject_.clear();
        value_ = newValue;
        emit Changed(value_);
        if (sheet_)
            sheet_->RaiseChangedEvent(this);
    } catch (...) {
        gw::reportError(loc("Sub", handler));
    }
}

// Brings the row into view and clears the other rows' highlight before highlighting this name box,
// so the clearing does not wipe the new highlight. Focus then moves into the editor, and the sheet
// shows the description.
void Field::focusRoutine()
{
    // Each step stands alone: a step that fails is skipped.
    gw::RowSheet* c = sheet_;
    if (!c)
        return;
    try {
        if (m_FieldNameControl)
            c->ShowRow(m_FieldNameControl);
    } catch (...) {
    }
    try {
        c->ClearSelectedRows();
    } catch (...) {
    }
    try {
        if (m_FieldNameControl)
            setColours(m_FieldNameControl, lh::kSysHighlightText, lh::kSysHighlight);
    } catch (...) {
    }
    try {
        QWidget* e = EditorWidget();
        // Focus moves only when neither the editor nor a child of it has it. Clicking the name box
        // passes focus to the editor. The editor's own FocusIn then runs this again, and this
        // check stops it there.
        if (e && !e->hasFocus() && !e->isAncestorOf(QApplication::focusWidget())) {
            if (type_ == ftCheckBox && m_ValueCheckBox)
                m_ValueCheckBox->SetFocus();
            else if (m_Editor && e == m_Editor.data())
                gw::focusEditor(e);
            else
                e->setFocus(Qt::OtherFocusReason);
        }
    } catch (...) {
    }
    try {
        // The label is written through its "text" property, so any object that has one will work.
        if (QObject* label = c->DescriptionLabel())
            label->setProperty("text", description_);
    } catch (...) {
    }
}

bool Field::eventFilter(QObject* watched, QEvent* e)
{
    // A FocusIn from the name box or a filtered editor runs focusRoutine and is never consumed.
    if (e->type() == QEvent::FocusIn) {
        if (watched == m_FieldNameControl.data() || watched == m_ValueTextBox.data()
            || watched == m_ValueNumeric.data() || watched == m_ValueDate.data())
            focusRoutine();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    const bool text = watched == m_ValueTextBox.data();
    const bool numeric = watched == m_ValueNumeric.data();
    if (!text && !numeric)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    try {
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Up or Down without Ctrl or Alt is consumed and becomes sendTab, with true for Up, which
        // moves between rows.
        if (plain && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            sendTab(k->key() == Qt::Key_Up);
            return true;
        }
        // Returning false lets a key through, and true swallows it. Control characters and ASCII
        // digits pass. A sign passes only at caret 0, and a point only while the text has none.
        // Example: "-" at caret 3 is swallowed, and "." in "1.5" is swallowed.
        if (numeric) {
            // Digits, one decimal point and a leading sign only.
            const QString t = k->text();
            if (t.size() != 1 || k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            const QChar ch = t.front();
            if (ch.unicode() == 8 || ch.unicode() == 9 || ch.unicode() < 32 || ch.unicode() == 127)
                return false;
            if (ch.isDigit() && ch.unicode() < 128)
                return false;
            if (ch == QLatin1Char('+') || ch == QLatin1Char('-'))
                return m_ValueNumeric->cursorPosition() != 0;
            if (ch == QLatin1Char('.'))
                return m_ValueNumeric->text().contains(QLatin1Char('.'));
            return true;
        }
    } catch (...) {
        // After an error is reported, the key is swallowed.
        gw::reportError(loc("Sub", numeric ? "m_ValueNumeric_KeyPress" : "m_ValueTextBox_KeyDown"));
        return true;
    }
    return false;
}

void Field::setSize(int size)
{
    try {
        // size_ is kept for every type. On text rows the old guard is deleted and a new one made,
        // or none when size is 0 or less.
        size_ = size;
        if (type_ == ftText && m_ValueTextBox) {
            delete m_ValueTextBox->validator();
            if (size > 0)
                m_ValueTextBox->setValidator(new LengthGuard(size, m_ValueTextBox));
            else
                m_ValueTextBox->setValidator(nullptr);
        }
    } catch (...) {
        gw::reportError(loc("Property", "Size"));
    }
}

void Field::setForeColor(lh::OleColor c)
{
    try {
        foreColor_ = c;
        // The checkbox and the bridge editors take one colour at a time. Plain editors get both
        // stored colours set together through setColours.
        if (type_ == ftCheckBox && m_ValueCheckBox)
            m_ValueCheckBox->setForeColor(c);
        else if (m_Editor)
            gw::setEditorForeColor(m_Editor, c);
        else if (QWidget* e = EditorWidget())
            setColours(e, foreColor_, backColor_);
    } catch (...) {
        gw::reportError(loc("Property", "ForeColor"));
    }
}

void Field::setBackColor(lh::OleColor c)
{
    try {
        backColor_ = c;
        if (type_ == ftCheckBox && m_ValueCheckBox)
            m_ValueCheckBox->setBackColor(c);
        else if (m_Editor)
            gw::setEditorBackColor(m_Editor, c);
        else if (QWidget* e = EditorWidget())
            setColours(e, foreColor_, backColor_);
    } catch (...) {
        gw::reportError(loc("Property", "BackColor"));
    }
}

void Field::setFieldFont(const QFont& f)
{
    try {
        // Only the editor's font changes; the name box keeps its own.
        if (m_Editor)
            gw::setEditorFont(m_Editor, f);
        else if (QWidget* e = EditorWidget())
            e->setFont(f);
    } catch (...) {
        gw::reportError(loc("Property", "Font"));
    }
}

void Field::Kill()
{
    try {
        // Unhooks the editor from this field and keeps it in killedEditor_ so that destroyControls
        // can still delete it. The name box stays hooked up. EditorWidget is null afterwards, so
        // setters no longer reach any editor.
        QWidget* e = EditorWidget();
        if (e) {
            QObject::disconnect(e, nullptr, this, nullptr);
            e->removeEventFilter(this);
            killedEditor_ = e;
        }
        m_ValueTextBox.clear();
        m_ValueNumeric.clear();
        m_ValueCheckBox.clear();
        m_ValueDate.clear();
        m_Editor.clear();
    } catch (...) {
        gw::reportError(loc("Sub", "Kill"));
    }
}

void Field::destroyControls()
{
    // The editor is taken before Kill clears it. When Kill has already run, killedEditor_ is used
    // instead.
    QWidget* e = EditorWidget();
    if (!e)
        e = killedEditor_.data();
    Kill();
    for (QWidget* w : {static_cast<QWidget*>(m_FieldNameControl.data()), e}) {
        if (!w)
            continue;
        w->removeEventFilter(this);
        QObject::disconnect(w, nullptr, this, nullptr);
        w->hide();
        // Both controls are hidden at once and deleted when control returns to the event loop.
        w->deleteLater();
    }
    m_FieldNameControl.clear();
    killedEditor_.clear();
}
