/*
 * Gives the grid one interface, keyed by field type, to the row editors without exposing their
 * classes. makeEditor builds an editor from a type, and the other functions take the plain QWidget
 * back. Generic operations go through ed, which throws objectNotSet for anything that is not a
 * koFieldEditor. Type-specific ones test the concrete class with qobject_cast and do nothing, or
 * return an empty value, for other editors; the combo item adders are the exception and throw
 * instead. Slider values travel as int, all others as strings.
 */
#include "controls/gridwell/editorsbridge.h"

#include "controls/gridwell/editors/kocombofield.h"
#include "controls/gridwell/editors/kofieldeditor.h"
#include "controls/gridwell/editors/kofileselectorfield.h"
#include "controls/gridwell/editors/kofolderselectorfield.h"
#include "controls/gridwell/editors/komemofield.h"
#include "controls/gridwell/editors/koslidervalue.h"
#include "controls/gridwell/fieldtypes.h"
#include "platform/runtime/error.h"

#include <QComboBox>

namespace gw {

namespace {
koFieldEditor* ed(QWidget* w)
{
    // qobject_cast also yields null for a null widget, so that case throws too.
    auto* e = qobject_cast<koFieldEditor*>(w);
    if (!e)
        throw lh::Error::objectNotSet(QStringLiteral("koPropertyControl"));
    return e;
}
} // namespace

QWidget* makeEditor(int type, QWidget* parent)
{
    switch (type) {
    case ftCombo: return new koComboField(parent);
    case ftSlider: return new koSliderValue(parent);
    case ftFileSelector: return new koFileSelectorField(parent);
    case ftFolderSelector: return new koFolderSelectorField(parent);
    case ftMemo: return new koMemoField(parent);
    // An unknown type gives nullptr, which ed then rejects.
    default: return nullptr;
    }
}

void connectEditor(QWidget* editor, int type, QObject* context, std::function<void()> onChange,
                   std::function<void()> onFocus)
{
    koFieldEditor* e = ed(editor);
    // The connections end when context is destroyed.
    QObject::connect(e, &koFieldEditor::Change, context, onChange);
    QObject::connect(e, &koFieldEditor::HasFocus, context, onFocus);
    // A drag on the slider therefore calls onChange twice, once for Change and once for Scroll.
    if (type == ftSlider)
        QObject::connect(static_cast<koSliderValue*>(e), &koSliderValue::Scroll, context, onChange);
}

QVariant editorValue(QWidget* editor, int type)
{
    // A widget whose type says slider but which is not one falls through to the string Value.
    if (type == ftSlider)
        if (auto* s = qobject_cast<koSliderValue*>(editor))
            return s->IntValue();
    return ed(editor)->Value();
}

void setEditorValue(QWidget* editor, int type, const QVariant& value)
{
    if (type == ftSlider) {
        if (auto* s = qobject_cast<koSliderValue*>(editor)) {
            // A value that does not convert to a number gives 0.
            s->setIntValue(value.toInt());
            return;
        }
    }
    ed(editor)->setValue(value.toString());
}

void setEditorEnabled(QWidget* editor, bool on) { ed(editor)->setEnabled(on); }
// Needs no cast, so it works on any widget.
void setEditorVisible(QWidget* editor, bool on) { editor->setVisible(on); }
void setEditorFont(QWidget* editor, const QFont& f) { ed(editor)->setFont(f); }
void setEditorForeColor(QWidget* editor, lh::OleColor c) { ed(editor)->setForeColor(c); }
void setEditorBackColor(QWidget* editor, lh::OleColor c) { ed(editor)->setBackColor(c); }
void focusEditor(QWidget* editor) { ed(editor)->SetFocus(); }

void setEditorMin(QWidget* editor, int v)
{
    // The range applies only to sliders; other editors ignore it.
    if (auto* s = qobject_cast<koSliderValue*>(editor))
        s->setMin(v);
}

void setEditorMax(QWidget* editor, int v)
{
    if (auto* s = qobject_cast<koSliderValue*>(editor))
        s->setMax(v);
}

// The type argument is unused; only the file and folder editors have a title here.
QString editorTitle(QWidget* editor, int)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        return f->Title();
    if (auto* d = qobject_cast<koFolderSelectorField*>(editor))
        return d->Title();
    return {};
}

void setEditorTitle(QWidget* editor, int, const QString& t)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        f->setTitle(t);
    else if (auto* d = qobject_cast<koFolderSelectorField*>(editor))
        d->setTitle(t);
}

QString editorInitDir(QWidget* editor, int)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        return f->InitDir();
    if (auto* d = qobject_cast<koFolderSelectorField*>(editor))
        return d->InitDir();
    return {};
}

void setEditorInitDir(QWidget* editor, int, const QString& d)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        f->setInitDir(d);
    else if (auto* fo = qobject_cast<koFolderSelectorField*>(editor))
        fo->setInitDir(d);
}

// Only the file editor has a filter.
QString editorFilter(QWidget* editor)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        return f->Filter();
    return {};
}

void setEditorFilter(QWidget* editor, const QString& filter)
{
    if (auto* f = qobject_cast<koFileSelectorField*>(editor))
        f->setFilter(filter);
}

void setEditorFieldName(QWidget* editor, const QString& name)
{
    // The name only feeds the memo window's title.
    if (auto* m = qobject_cast<koMemoField*>(editor))
        m->setFieldName(name);
}

QComboBox* editorCombo(QWidget* editor)
{
    if (auto* c = qobject_cast<koComboField*>(editor))
        return c->ComboControl();
    return nullptr;
}

void addComboItem(QWidget* editor, const QString& text, int itemNumber, const QString& key)
{
    auto* c = qobject_cast<koComboField*>(editor);
    // Unlike the setters above, a non-combo editor here is an error.
    if (!c)
        throw lh::Error::objectNotSet(QStringLiteral("DropDownValues"));
    c->AddItem(text, itemNumber, key);
}

void addComboItems(QWidget* editor, QList<koComboLine> lines)
{
    auto* c = qobject_cast<koComboField*>(editor);
    if (!c)
        throw lh::Error::objectNotSet(QStringLiteral("DropDownValues"));
    // The list is taken by value and moved into AddItems.
    c->AddItems(std::move(lines));
}

void setEditorUseItemData(QWidget* editor, bool on)
{
    if (auto* c = qobject_cast<koComboField*>(editor))
        c->setUseItemData(on);
}

} // namespace gw
