#pragma once
// Helpers private to the field editors: the whole-number reading of a text,
// the error report and the browse button's watcher.

#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;

namespace gw::editors {

// The text's leading number (Val) as a 32-bit whole number, halves to the
// even neighbour; error 6 (Overflow) when it does not fit.
int wholeNumber(const QString& text);

// Reports the exception being handled (call from a catch block) through the
// library's error report under the location text. Never throws.
void reportError(const QString& location);

// Watches a row's browse button: the dialog opens when the button is clicked
// (so also when the mouse gives it the focus) and when it gets the focus by
// Tab or Shift+Tab, but not when its window is merely activated again (which
// happens as the dialog closes). After a focus arrival the focus callback
// runs, after the dialog when the focus opened one. A dialog opened by the
// focus opens from the event loop right after the focus change.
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
};

} // namespace gw::editors
