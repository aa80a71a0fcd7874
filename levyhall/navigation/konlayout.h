#pragma once
// KonLayout: the window of the record navigator KON apart from its records.
// It builds the navigator's parts on the navigator widget (the toolbar of
// thirteen buttons, the record label and its scroll bar, the status bar, the
// quick-find frame, the caption banner and the icons) and arranges them
// along the edges of the host form, the form the navigator lies on: which
// buttons show, their captions and tooltips, the toolbar strip, the record
// row, the banner, the status bar and the navigator's own size and place.
//
//   QWidget host; auto* nav = new QWidget(&host);
//   KonLayout layout(nav);
//   layout.Options().Caption = "Parcels";
//   host.show();
//   layout.Arrange();                  // the banner now runs down the left edge
//
// Arrange is the layout pass: the first one binds the host form (its
// activation shows the status bar, its resize arranges again, and its keys
// reach KonKeys), and nothing is arranged while the host is hidden. The
// record label arranges again when its text changes.
//
// Lengths are twips (15 to a pixel); colours are 32-bit colour values
// (platform/ui/olecolor.h). What the layout needs of the records it asks
// through KonLayoutView, whose members answer as a navigator without
// records does, so the layout runs (and is tested) on a bare form.

#include "levyhall/navigation/clogo.h"
#include "platform/ui/olecolor.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPixmap;
class QScrollBar;
class QStatusBar;
class QTimer;
class QToolButton;

// What the layout asks of the records it shows.
class KonLayoutView {
public:
    virtual ~KonLayoutView() = default;
    // Read-only records hide the buttons that change records.
    virtual bool ReadOnly() const { return false; }
    // The noun of the records in the tooltips.
    virtual QString TableName() const { return QStringLiteral("Record"); }
    // While a new record is pending, the scroll bar keeps the state the Add
    // action gave it.
    virtual bool AddingRecord() const { return false; }
};

class KonLayout : public QObject {
    Q_OBJECT
public:
    // The display switches (the navigator's properties of the same names).
    struct Settings {
        // False while the host form is being designed: only the icon shows.
        bool UserMode = true;
        bool MoveButtons = true;
        bool AddButton = true;
        bool SaveButton = true;
        bool CopyRecordButton = false;
        bool UndoButton = true;
        bool DeleteButton = true;
        bool FindButton = true;
        bool ViewButton = false;
        bool PrintButton = false;
        // False hides Exit, and the layout never shows it again.
        bool ExitButton = true;
        bool ButtonLabels = true;
        bool ToolTips = false;
        // 1: the toolbar at the top, the record row at the bottom; 2: the
        // navigator a band along the host's bottom edge; else left as it is.
        qint32 ToolBarPosition = 1;
        float ToolbarOffsetX = 0;
        float ToolbarOffsetY = 0;
        bool ShowStatusBar = true;
        bool QuickFindDropDown = false;
        // The banner's text; none hides the banner.
        QString Caption;
        lh::OleColor LabelStartColor = 0xFFFF;
        lh::OleColor LabelEndColor = 0xFF0000;
        // The host's control (its name upper-cased) whose height the
        // navigator takes; empty: the host form's.
        QString ParentControl;
    };

    // Builds the parts on the navigator widget at their design places.
    explicit KonLayout(QWidget* navigator);
    ~KonLayout() override;

    void setView(KonLayoutView* view) { view_ = view ? view : &noView_; }
    Settings& Options() { return settings_; }
    const Settings& Options() const { return settings_; }

    // The layout pass. Errors of a step are ignored and the pass goes on.
    // Only what it changes is drawn again: a button whose state, or a
    // banner whose look, stayed as it was keeps its picture.
    void Arrange();
    // The layout pass with the banner drawn again whatever its look (the
    // navigator's Paint).
    void Paint();
    // The form the navigator lies on, once a layout pass has bound it.
    QWidget* Host() const { return host_.data(); }

    // ---- the toolbar
    QWidget* Toolbar() const { return toolbar_; }
    // The thirteen buttons in toolbar order; a button's data is its tag.
    const QList<QAction*>& Buttons() const { return buttonOrder_; }
    QList<QToolButton*> ButtonWidgets() const { return buttonWidgets_.values(); }
    QAction* Button(const QString& key) const;
    // Enabled as the states last set, and not disabled by the host itself.
    bool ButtonEnabled(const QString& key) const;
    void SetButtonEnabled(QAction* a, bool on);
    bool ButtonVisible(const QString& key) const;
    // Whether the switches show the button (ReadOnly hides those that
    // change records). A button they hide is not run by its shortcut either.
    bool ButtonSwitchedOn(const QString& key) const;
    // A button's place on the toolbar, twips.
    QRect ButtonTwips(const QString& key) const;
    // The tooltip a button shows (empty while ToolTips is off).
    QString ButtonToolTip(const QString& key) const;
    // Replaces the pictures with the bitmaps of a folder; false when the
    // path is blank or names no folder.
    bool LoadToolbar(const QString& path);

    // ---- the other parts
    QString RecordLabel() const;
    // Sets the record label's text; a new text arranges again.
    void SetRecordLabel(const QString& text);
    QScrollBar* ScrollBar() const { return hscroll_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QGroupBox* QuickFindFrame() const { return fmeQuickFind_; }
    QComboBox* FieldList() const { return cboFieldList_; }
    QComboBox* QuickFindList() const { return cboQuickFind_; }
    LogoPictureBox* Banner() const { return picLogo_; }
    cLogo* BannerPainter() const { return logoPainter_.get(); }
    // The Logo picture in its icon box; with `fit`, none leaves the box
    // zero wide.
    void SetIcon(const QPixmap& picture, bool fit = true);
    void SetIconSunken(bool sunken);
    // Shows or hides the status bar at once (and keeps the switch).
    void SetShowStatusBar(bool on);
    void SetTimeDateShown(bool on);
    // The place of a part in twips ("picToolBar", "lblRecordNumber",
    // "HScroll1", "fmeQuickFind", "picLogo", "picIcon", "picKON", and "KON"
    // for the navigator itself).
    QRect TwipsGeometry(const QString& part) const;
    // Fits the host form around its controls and the navigator's rows.
    void SizeFormToControls(float horzBorder, float vertBorder);
    // The time and date panels of the status bar from the application clock.
    void UpdateTimeDate();

signals:
    // A toolbar button was clicked.
    void ButtonClicked(QAction* a);
    // The first layout pass on a form bound it as the host.
    void HostBound(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Part {
        QWidget* w = nullptr;
        QRect twips;
    };
    void setPart(Part& p, const QRect& twips);

    QWidget* nav_;
    KonLayoutView noView_;
    KonLayoutView* view_ = &noView_;
    Settings settings_;
    bool inLayout_ = false;
    QPointer<QWidget> host_;

    Part gKON_, gToolBar_, gLabel_, gScroll_, gQuickFind_, gLogo_, gIcon_, gSelf_;
    QLabel* picKONw_ = nullptr;
    QWidget* picToolBarw_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QHash<QString, QToolButton*> buttonWidgets_; // by upper-cased key
    QHash<QString, QRect> buttonTwips_;          // by upper-cased key
    QHash<QString, QAction*> buttons_;           // by upper-cased key
    QList<QAction*> buttonOrder_;
    QHash<QString, bool> buttonEnabled_; // by upper-cased key; kept apart from visibility
    // ButtonEnabled for an action and its upper-cased key.
    bool enabledOf(QAction* a, const QString& upper) const;
    // The buttons in toolbar order with their keys and widgets, as the
    // layout pass walks them (a pass runs at each showing, activation and
    // record label, so it looks nothing up by name).
    struct ButtonEntry {
        QAction* action = nullptr;
        QString key;   // as the button's tag names it
        QString upper; // the key of the hashes above
        QToolButton* widget = nullptr;
    };
    QList<ButtonEntry> buttonEntries_;
    // The record label's width in twips, with the text and font it was
    // measured for: measured again only when either changes.
    QString labelMeasuredText_;
    QFont labelMeasuredFont_;
    int labelMeasuredTwips_ = -1;
    // The table name and the ToolTips switch the buttons' tooltips were
    // last set for.
    std::optional<QString> tipsTable_;
    bool tipsShown_ = false;
    QLabel* lblRecordNumber_ = nullptr;
    QScrollBar* hscroll_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QGroupBox* fmeQuickFind_ = nullptr;
    QComboBox* cboFieldList_ = nullptr;
    QComboBox* cboQuickFind_ = nullptr;
    LogoPictureBox* picLogo_ = nullptr;
    QLabel* picIconw_ = nullptr;
    QTimer* clock_ = nullptr;
    std::unique_ptr<cLogo> logoPainter_;
    // What the banner was last drawn from; stale until its first drawing.
    struct BannerLook {
        QSize size;
        QString caption;
        lh::OleColor start = 0, end = 0, fore = 0;
        QFont font;
        int dpi = 0;
        bool operator==(const BannerLook&) const = default;
    };
    BannerLook bannerDrawn_;
    bool bannerStale_ = true;
};
