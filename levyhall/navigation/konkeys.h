#pragma once
// KonKeys: the keys of the record navigator KON. The host form sees its keys
// before its controls do: a shortcut runs the action of its toolbar button
// when the button is enabled and switched on, and the key goes no further
// (Ctrl+I Add, Ctrl+S Save, Ctrl+U Undo, Ctrl+D Delete, Ctrl+F Find, Ctrl+E
// Exit, Ctrl+< Prev, Ctrl+> Next, and with Shift First and Last); two
// Escapes within half a second run Exit unless ExitButton is off; F1 shows
// the list of shortcuts. Every key of the host form but Shift and Ctrl is
// followed by the navigator's pause of 50 ms.
//
// It also keeps the modifiers held at the last mouse press on a toolbar
// button (Shift, Control, Alt), which the host's handlers of the action
// read.
//
//   KonLayout layout(nav);
//   KonKeys keys(&layout);
//   keys.setView(&view);            // view.Run("Save") on Ctrl+S
//
// The two may go in either order: once the layout is gone the keys stop
// watching the program's events and take no key.
//
// The buttons, their states and switches are the layout's. Running an
// action goes through KonKeysView, whose members do nothing by default, so
// the keys run (and are tested) without records. An error of the action is
// shown by the one handler guard (toolvane/handlerguard.h) and the key goes
// no further.

#include <QObject>
#include <QPointer>
#include <QString>

class KonLayout;
class QKeyEvent;

// What the keys ask of the navigator.
class KonKeysView {
public:
    virtual ~KonKeysView() = default;
    // The noun of the records in the help text.
    virtual QString TableName() const { return QStringLiteral("Record"); }
    // Runs the action of a button's tag; errors reach the caller.
    virtual void Run(const QString&) {}
};

class KonKeys : public QObject {
    Q_OBJECT
public:
    explicit KonKeys(KonLayout* layout, QObject* parent = nullptr);
    ~KonKeys() override;

    void setView(KonKeysView* view) { view_ = view ? view : &noView_; }

    // Applies the shortcuts to a virtual-key code and a shift state (1
    // Shift, 2 Ctrl, 4 Alt, compared whole). True when the key was a
    // shortcut the navigator takes, whether its button ran or not; Escape
    // and F1 answer false. Errors of the action reach the caller.
    bool PreviewKeys(qint32 KeyCode, quint8 Shift);
    // The text F1 shows: the shortcuts named after the TableName.
    QString HelpText() const;

    // The modifiers held at the last mouse press on a toolbar button.
    bool Shift() const { return shift_; }
    bool Control() const { return control_; }
    bool Alt() const { return alt_; }
    void SetModifiers(bool shift, bool control, bool alt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchHost(QWidget* host);
    void stopWatching();
    bool hostKeyDown(QKeyEvent* ke);

    QPointer<KonLayout> layout_;
    KonKeysView noView_;
    KonKeysView* view_ = &noView_;
    bool watching_ = false;
    bool hasEscape_ = false;
    qint64 lastEscapeMs_ = 0;
    bool shift_ = false, control_ = false, alt_ = false;
};
