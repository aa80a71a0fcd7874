#pragma once
// Helpers private to the field editors: the leading-number conversion the
// editors read values with, path shortening, the file and folder dialogs
// and the error report.

#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QFontMetrics;
class QWidget;

namespace gw::editors {

// The number at the start of a text (sign, digits, decimal point, blanks
// before it skipped); 0 when the text does not start with a number.
double leadingNumber(const QString& text);
// Nearest whole number, halves to the even neighbour, clamped to 32 bits.
int roundHalfEven(double v);
// True when the text starts with a number (after blanks): "12", "-3", ".5".
bool startsWithNumber(const QString& text);

// A path shortened with an ellipsis so that it fits the width in pixels in
// the given font: the start of the folder part, "...", then the last part.
// An empty path gives an empty text.
QString compactPath(const QString& path, const QFontMetrics& fm, int widthPx);

// The file-open dialog: the chosen full path, or the empty text when
// cancelled. The filter is in description|pattern pairs.
QString chooseFile(const QString& fileName, const QString& initDir, const QString& title,
                   const QString& filter);
// The folder browser over the owner: the chosen folder, or the empty text.
QString browseForFolder(QWidget* owner, const QString& title, const QString& startPath);

// Reports the exception being handled (call from a catch block) through the
// library's error report under the location text. Never throws.
void reportError(const QString& location);

// Watches a row's browse button: the dialog opens when the button is
// clicked, and when it gets the focus by Tab, Shift+Tab or the mouse, but not
// when its window is merely activated again (which happens as the dialog
// closes). A mouse press that already opened the dialog through the focus
// does not open it a second time with its click. After a focus arrival the
// focus callback runs (after the dialog, when one was opened).
class BrowseButtonWatcher : public QObject {
public:
    BrowseButtonWatcher(QAbstractButton* button, std::function<void()> open,
                        std::function<void()> gotFocus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* button_;
    std::function<void()> open_;
    std::function<void()> gotFocus_;
    bool focusOpened_ = false;
    bool skipNextClick_ = false;
};

} // namespace gw::editors
