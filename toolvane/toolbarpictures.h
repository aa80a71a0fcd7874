#pragma once
// Toolbar pictures from a folder of bitmaps: for each button key the files
// <key>_N.BMP (normal), <key>_D.BMP (disabled) and <key>_H.BMP (hot, under
// the mouse), the suffix compared without regard to case. Silver
// (0xC0C0C0) is transparent. The record navigator and the utility object's
// LoadToolbar use this one loader.
//
// A button's key is its dynamic property "key" when set, else its
// objectName; keys are compared without regard to case. A button gets only
// the pictures of its own key: a key without a disabled picture gets Qt's
// greyed form of its own normal picture, never another key's.

#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace tv {

// A bitmap with its silver pixels made transparent; a null pixmap when the
// file cannot be read.
QPixmap loadToolbarPicture(const QString& file);

// The key of a toolbar action or button (see above).
QString toolbarKey(const QObject* o);

class ToolbarPictures {
public:
    // Reads every *.bmp of the folder (with or without a final separator);
    // files whose names do not end in _N, _D or _H are skipped, and so are
    // files that cannot be read.
    static ToolbarPictures load(const QString& folder);

    // The keys found, with the spelling of their first file, sorted.
    QStringList keys() const;
    QPixmap normal(const QString& key) const;
    QPixmap disabled(const QString& key) const;
    QPixmap hot(const QString& key) const;
    // An icon from the key's pictures (normal, disabled, and hot as the
    // active mode); a null icon when the key has none.
    QIcon icon(const QString& key) const;
    // Gives every action of `toolbar` (QWidget::actions) and every child
    // QToolButton without an action the icon of its key; buttons whose key
    // has no picture keep what they had. Returns the number of buttons set.
    int applyTo(QWidget* toolbar) const;

private:
    struct Set {
        QString key;
        QPixmap normal, disabled, hot;
    };
    QMap<QString, Set> sets_; // by upper-cased key
};

} // namespace tv
