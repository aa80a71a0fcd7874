/*
 * Loads toolbar bitmaps from a folder, groups them by upper-cased key into normal, disabled and
 * hot pictures, and puts the resulting icons on a toolbar's actions and plain buttons. load fills
 * the map once; icon builds a fresh QIcon from a key's set on each call; applyTo asks icon for
 * each action's and button's toolbarKey. Keys are upper-cased on every lookup, so case never
 * matters.
 */
#include "toolvane/toolbarpictures.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QToolButton>
#include <QWidget>

namespace tv {

QPixmap loadToolbarPicture(const QString& file)
{
    QImage img(file);
    if (img.isNull())
        return {};
    // ARGB32 gives one 32-bit QRgb per pixel, so a scan line can be read as an array, and gives an
    // alpha channel to clear.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Alpha is masked off so only the colour is compared; a silver pixel becomes 0, fully
            // transparent.
            if ((line[x] & 0x00FFFFFFu) == 0x00C0C0C0u)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(img);
}

QString toolbarKey(const QObject* o)
{
    if (!o)
        return {};
    const QVariant k = o->property("key");
    if (k.isValid() && !k.toString().isEmpty())
        return k.toString();
    return o->objectName();
}

ToolbarPictures ToolbarPictures::load(const QString& folder)
{
    ToolbarPictures out;
    QString path = folder;
    path.replace(u'\\', u'/');
    const QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return out;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName();
        const QString upper = name.toUpper();
        // A name of six characters or fewer, such as "_N.BMP", has no key in front of the suffix.
        if (!upper.endsWith(QStringLiteral(".BMP")) || name.size() <= 6)
            continue;
        // For "Save_N.bmp" (10 characters), index 5 is 'N' and index 4 is '_', so the key is
        // "Save".
        const QChar kind = upper.at(upper.size() - 5);
        if (upper.at(upper.size() - 6) != u'_' || (kind != u'N' && kind != u'D' && kind != u'H'))
            continue;
        const QPixmap pic = loadToolbarPicture(fi.filePath());
        if (pic.isNull())
            continue;
        const QString key = name.left(name.size() - 6);
        // Files whose keys differ only in case share one set; the spelling of the first one listed
        // in name order is kept.
        Set& set = out.sets_[key.toUpper()];
        if (set.key.isEmpty())
            set.key = key;
        if (kind == u'N')
            set.normal = pic;
        else if (kind == u'D')
            set.disabled = pic;
        else
            set.hot = pic;
    }
    return out;
}

QStringList ToolbarPictures::keys() const
{
    QStringList out;
    for (const Set& s : sets_)
        out.append(s.key);
    return out;
}

QPixmap ToolbarPictures::normal(const QString& key) const { return sets_.value(key.toUpper()).normal; }
QPixmap ToolbarPictures::disabled(const QString& key) const { return sets_.value(key.toUpper()).disabled; }
QPixmap ToolbarPictures::hot(const QString& key) const { return sets_.value(key.toUpper()).hot; }

QIcon ToolbarPictures::icon(const QString& key) const
{
    const auto it = sets_.constFind(key.toUpper());
    if (key.isEmpty() || it == sets_.constEnd())
        return {};
    QIcon icon;
    if (!it->normal.isNull())
        icon.addPixmap(it->normal, QIcon::Normal);
    if (!it->disabled.isNull())
        icon.addPixmap(it->disabled, QIcon::Disabled);
    if (!it->hot.isNull())
        icon.addPixmap(it->hot, QIcon::Active);
    return icon;
}

int ToolbarPictures::applyTo(QWidget* toolbar) const
{
    if (!toolbar)
        return 0;
    int set = 0;
    for (QAction* a : toolbar->actions()) {
        const QIcon i = icon(toolbarKey(a));
        if (!i.isNull()) {
            a->setIcon(i);
            ++set;
        }
    }
    for (QToolButton* b : toolbar->findChildren<QToolButton*>()) {
        // A button with a default action shows that action's icon, already set in the loop above,
        // so it is skipped rather than set and counted twice.
        if (b->defaultAction())
            continue;
        const QIcon i = icon(toolbarKey(b));
        if (!i.isNull()) {
            b->setIcon(i);
            ++set;
        }
    }
    return set;
}

} // namespace tv
