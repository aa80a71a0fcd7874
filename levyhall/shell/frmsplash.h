#pragma once
// The splash window, also shown modally as the About window: title, version
// and build, the program file's date, the customer of the site
// configuration, and a message line start-up writes into.
//
// The window is "unloaded" by a click on it (or on its heading, customer or
// version labels), by a character key, and by its timer (every 2000 ms)
// while the main window is not visible. Splash() loads it again on its next
// use, which fills it afresh; Message alone does not make it visible.
//
// While start-up holds it (Hold), none of those unloads it: start-up's work
// (the check of the file, the copy before an update, the update's progress)
// is written on it, and the clerk sees it at every message.

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;
class cCustomer;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Puts the text on the message line and redraws at once (no events run).
    void Message(const QString& text);
    // Unloads the window: hidden; the next Splash() loads it afresh.
    void Unload();
    bool isLoaded() const { return loaded_; }
    // Held, the window stays loaded and in view: its timer, a click, a key
    // and a request to close it leave it as it is (Unload still unloads it,
    // and ends the hold; hide() hides it).
    void Hold(bool on) { held_ = on; }
    bool isHeld() const { return held_; }


    // "Version 1.0 Build 0" + CR + the file's date; empty when there is no file.
    static QString VersionText(const QString& programPath);
    // The customer block, one empty address line leaving no gap.
    static QString CustomerText(const cCustomer& customer);
    // The main window the timer looks at ("frmMenu" when not set).
    static void SetMainWindowName(const QString& name);

signals:
    // Each text Message writes, once it is drawn.
    void messageShown(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend frmSplash& Splash();
    void Form_Load();
    void Timer1_Timer();
    bool loaded_ = false;
    bool held_ = false;

    QLabel* lblVersion = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblHeading = nullptr;
    QLabel* lblCustomer = nullptr;
    QTimer* Timer1 = nullptr;
};

// The program-wide splash window, loaded when needed.
frmSplash& Splash();
// True while the splash window is loaded.
bool SplashLoaded();
