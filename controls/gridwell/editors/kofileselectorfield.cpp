/*
 * Implements the file row's editor on top of koBrowseFieldEditor. The full path lives in
 * fullPath_, and showText puts a shortened copy of it into the path box. setValue stores a path
 * and tells showNewValue whether it differed. browse opens the file chooser in the current file's
 * folder or in InitDir, and a non-empty choice goes back through setValue. Key presses in the path
 * box are emitted as KeyDown before the base class sees them. Title, InitDir and Filter are
 * persisted against the defaults declared at the top.
 */
#include "controls/gridwell/editors/kofileselectorfield.h"

#include "controls/gridwell/gridwelllib.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Used by the constructor, and passed as the default to both WriteProperty and ReadProperty for
// Title.
const char* const kDefaultTitle = "Select A File From Below";
// Description and pattern joined by "|", the form the header gives for Filter; also the Filter
// default in both persistence methods.
const char* const kDefaultFilter = "All Files (*.*)|*.*";
// The start folder when the value gives none: the root of the file system.
QString defaultInitDir() { return QDir::rootPath(); }
} // namespace

koFileSelectorField::koFileSelectorField(QWidget* parent)
    : koBrowseFieldEditor("koFileSelectorField", QStringLiteral("..."), parent),
      initDir_(defaultInitDir()),
      filter_(QString::fromLatin1(kDefaultFilter))
{
    // title_ is not a member of this class, so it cannot go in the initialiser list and is
    // assigned here instead.
    title_ = QString::fromLatin1(kDefaultTitle);
}

QString koFileSelectorField::Value() const { return fullPath_; }

void koFileSelectorField::setValue(const QString& value)
{
    try {
        // Compared before the overwrite, so setting the same path twice passes false to
        // showNewValue the second time.
        const bool differs = value != fullPath_;
        fullPath_ = value;
        showNewValue(differs);
    } catch (...) {
        report("Property", "Value");
    }
}

void koFileSelectorField::showText()
{
    try {
        // Only ScaleMode 1 passes a width, the box's width less 5 (a 200-wide box gives 195);
        // every other mode passes 0.
        const int width = ScaleMode() == 1 ? text1_->width() - 5 : 0;
        text1_->setText(tv::compactPath(fullPath_, text1_, width));
    } catch (...) {
        report("Function", "FitFilename");
        // A failed shortening leaves the box empty rather than holding a partial path.
        text1_->clear();
    }
}

void koFileSelectorField::browse()
{
    QString start = initDir_;
    QString name;
    if (!fullPath_.isEmpty()) {
        // The chooser is prefilled with the part after the last '/', e.g. "/home/a/b.txt" gives
        // "b.txt"; a path with no '/' is used whole.
        const int slash = fullPath_.lastIndexOf(u'/');
        name = slash >= 0 ? fullPath_.mid(slash + 1) : fullPath_;
        const QFileInfo fi(fullPath_);
        // The file's own folder is used only when the path names an existing file; for a deleted
        // file the name is still prefilled but the start is InitDir.
        if (fi.isFile() && fi.dir().exists())
            start = fi.absolutePath();
    }
    // The chooser blocks while the editor may be destroyed; setValue runs only if this object
    // still exists, and an empty result leaves the value unchanged.
    const QPointer<koFileSelectorField> alive(this);
    const QString chosen = gw::bf().ChooseFile(name, start, title_, filter_, false);
    if (alive && !chosen.isEmpty())
        setValue(chosen);
}

void koFileSelectorField::setInitDir(const QString& d)
{
    initDir_ = d;
    markChanged("InitDir");
}

void koFileSelectorField::setFilter(const QString& f)
{
    filter_ = f;
    markChanged("Filter");
}

bool koFileSelectorField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_) {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            int keyCode = ke->key();
            // Modifiers packed as Shift 1, Ctrl 2, Alt 4, so Ctrl+Shift gives 3.
            int shift = (ke->modifiers() & Qt::ShiftModifier ? 1 : 0) | (ke->modifiers() & Qt::ControlModifier ? 2 : 0)
                        | (ke->modifiers() & Qt::AltModifier ? 4 : 0);
            try {
                // The signal takes references, so a directly connected handler can change keyCode;
                // setting it to 0 swallows the key below.
                emit KeyDown(keyCode, shift);
            } catch (...) {
                report("Sub", "Text1_KeyDown");
            }
            if (keyCode == 0)
                return true;
            // A press that passKeyPress reports as handled goes no further.
            if (passKeyPress(ke, false))
                return true;
        }
    }
    return koBrowseFieldEditor::eventFilter(watched, event);
}

void koFileSelectorField::WriteProperties(koPropertyBag& bag) const
{
    try {
        writeSurfaceAndBox(bag, false);
        bag.WriteProperty(QStringLiteral("ScaleMode"), scaleMode_, 1);
        bag.WriteProperty(QStringLiteral("Title"), title_, QString::fromLatin1(kDefaultTitle));
        bag.WriteProperty(QStringLiteral("InitDir"), initDir_, defaultInitDir());
        bag.WriteProperty(QStringLiteral("Filter"), filter_, QString::fromLatin1(kDefaultFilter));
    } catch (...) {
        report("Sub", "UserControl_WriteProperties");
    }
}

void koFileSelectorField::ReadProperties(const koPropertyBag& bag)
{
    try {
        // BackColor and BackStyle are both read before applySurfaceColor uses them.
        surfaceBackColor_ = bag.ReadProperty(QStringLiteral("BackColor"), lh::kSysButtonFace).toUInt();
        surfaceBackStyle_ = bag.ReadProperty(QStringLiteral("BackStyle"), 1).toInt();
        applySurfaceColor();
        setForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), lh::kSysWindowText).toUInt());
        // Enabled defaults to false when the bag holds none.
        enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
        text1_->setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
        surfaceBorderStyle_ = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
        // The shown text only: the full path stays as it is until Value is set.
        text1_->setText(bag.ReadProperty(QStringLiteral("Value"), QString()).toString());
        scaleMode_ = bag.ReadProperty(QStringLiteral("ScaleMode"), 1).toInt();
        title_ = bag.ReadProperty(QStringLiteral("Title"), QString::fromLatin1(kDefaultTitle)).toString();
        initDir_ = bag.ReadProperty(QStringLiteral("InitDir"), defaultInitDir()).toString();
        filter_ = bag.ReadProperty(QStringLiteral("Filter"), QString::fromLatin1(kDefaultFilter)).toString();
        // Repaints once every setting has been read.
        update();
    } catch (...) {
        report("Sub", "UserControl_ReadProperties");
    }
}
