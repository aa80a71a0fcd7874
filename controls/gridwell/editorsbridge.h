#pragma once
// How the sheet talks to the five field editors (combo, slider, file,
// folder, memo): creation and the shared surface, in one place.

#include "platform/ui/olecolor.h"

#include <QFont>
#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QObject;
struct koComboLine;
class QWidget;

namespace gw {

// A new editor for the row type (4, 6, 7, 8 or 9) inside the parent, named
// by the caller; null when the type has no such editor.
QWidget* makeEditor(int type, QWidget* parent);
// Wires Change (and the slider's Scroll) and HasFocus to the context's
// callbacks; QObject::disconnect(editor, nullptr, context, nullptr) undoes it.
void connectEditor(QWidget* editor, int type, QObject* context, std::function<void()> onChange,
                   std::function<void()> onFocus);

QVariant editorValue(QWidget* editor, int type);
void setEditorValue(QWidget* editor, int type, const QVariant& value);
void setEditorEnabled(QWidget* editor, bool on);
void setEditorVisible(QWidget* editor, bool on);
void setEditorFont(QWidget* editor, const QFont& f);
void setEditorForeColor(QWidget* editor, lh::OleColor c);
void setEditorBackColor(QWidget* editor, lh::OleColor c);
void focusEditor(QWidget* editor);
void setEditorMin(QWidget* editor, int v);
void setEditorMax(QWidget* editor, int v);
QString editorTitle(QWidget* editor, int type);
void setEditorTitle(QWidget* editor, int type, const QString& t);
QString editorInitDir(QWidget* editor, int type);
void setEditorInitDir(QWidget* editor, int type, const QString& d);
QString editorFilter(QWidget* editor);
void setEditorFilter(QWidget* editor, const QString& f);
void setEditorFieldName(QWidget* editor, const QString& name);
QComboBox* editorCombo(QWidget* editor);
// Adds a line with its item number and key text to a combo editor.
void addComboItem(QWidget* editor, const QString& text, int itemNumber, const QString& key);
// Adds the lines at once, in order.
void addComboItems(QWidget* editor, QList<koComboLine> lines);
void setEditorUseItemData(QWidget* editor, bool on);

} // namespace gw
