#pragma once
// The one guard of an event handler. Every handler of a screen, and of the
// controls and dialogs the screens are made of (the record navigator and
// its keys, the record finder, the lookup-list editor, the parcel-number
// entry), runs its work through it; none keeps a catch-and-report of its
// own.
//
// An error the work raises (an lh::Error; any other exception becomes error
// -1 with `source` and its text) sets the mouse back to normal, is shown
// once by DisplayError at `location` under the program's title
// (lh::defaultTitle()) and written to its error log, and goes no further:
// the handler's caller goes on. True when the work ended normally.
//
//   connect(btnSave, &QPushButton::clicked, this, [this] {
//       RunHandler(this, QStringLiteral("btnSave_Click"), [this] { Save(); });
//   });
//
// `boxOpen`, when given, is true while the error box is up. A screen whose
// timer ticks under the box checks it, so that one failure gives one box
// and not one per tick.

#include <QString>

#include <functional>

class QWidget;

bool RunGuarded(const QString& location, const QString& source, const std::function<void()>& work,
                bool* boxOpen = nullptr);
// RunGuarded at "Sub '<handler>' of Form '<form's objectName>'", with the
// form's objectName as the source.
bool RunHandler(QWidget* form, const QString& handler, const std::function<void()>& work, bool* boxOpen = nullptr);
