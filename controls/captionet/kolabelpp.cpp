/*
 * Builds the label's property page from widgets placed in twips, and moves values between the page
 * and the first selected control by property name. SetSelectedControls keeps the controls as
 * guarded pointers. SelectionChanged fills the text box and both option groups from that control,
 * and ApplyChanges writes them back; both go through readProperty and writeProperty, which turn a
 * missing property into error 438. Only the clerk's edits and clicks set the changed flag, both
 * requests clear it, and ChangedChanged fires only when the flag flips.
 */
#include "controls/captionet/kolabelpp.h"

#include "platform/runtime/error.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>

namespace {

// Positions are given in twips; 15 twips make a pixel.
constexpr int px(int twips) { return (twips + 7) / 15; }
// Each of the four values is rounded on its own, so the right edge is not always px(l + w).
QRect rectTw(int l, int t, int w, int h) { return QRect(px(l), px(t), px(w), px(h)); }

const QString kSource = QStringLiteral("Captionet");

QVariant readProperty(QObject* o, const char* name)
{
    // QObject::property returns an invalid QVariant when the object has neither a declared nor a
    // dynamic property of that name.
    const QVariant v = o->property(name);
    if (!v.isValid())
        throw lh::Error(438, kSource, QStringLiteral("Object doesn't support this property or method"));
    return v;
}

void writeProperty(QObject* o, const char* name, const QVariant& v)
{
    // setProperty returns false for a name the object does not declare, after adding it as a
    // dynamic property, and also when a declared property refuses the value.
    if (!o->setProperty(name, v))
        throw lh::Error(438, kSource, QStringLiteral("Object doesn't support this property or method"));
}

// Clears every option of a group (an exclusive group keeps one otherwise).
void clearGroup(QButtonGroup* g)
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared; this lets a value with no option leave all of them unchecked.
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(false);
    g->setExclusive(true);
}

} // namespace

koLabelPP::koLabelPP(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("koLabel"));
    setObjectName(QStringLiteral("koLabelPP"));

    auto* lblCaption = new QLabel(QStringLiteral("Caption:"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(rectTw(90, 45, 2700, 240));
    txtCaption_ = new QLineEdit(this);
    txtCaption_->setObjectName(QStringLiteral("txtCaption"));
    txtCaption_->setGeometry(rectTw(90, 300, 3180, 330));
    lblCaption->setBuddy(txtCaption_);

    auto* frame1 = new QGroupBox(QStringLiteral("Horz Alignment"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(rectTw(120, 720, 3135, 855));
    groupH_ = new QButtonGroup(this);
    static const char* hCaptions[3] = {"Left", "Center", "Right"};
    // Left and width in twips of each horizontal option; all three share top 360 and height 255.
    static const int hGeom[3][2] = {{120, 615}, {1080, 975}, {2160, 735}};
    for (int i = 0; i < 3; ++i) {
        optH_[i] = new QRadioButton(QString::fromLatin1(hCaptions[i]), frame1);
        // The names optHAlignment0 to 2 and optVAlignment0 to 2 are how the options are found by
        // name.
        optH_[i]->setObjectName(QStringLiteral("optHAlignment%1").arg(i));
        optH_[i]->setGeometry(rectTw(hGeom[i][0], 360, hGeom[i][1], 255));
        groupH_->addButton(optH_[i], i);
    }

    auto* frame2 = new QGroupBox(QStringLiteral("Vert. Alignment"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(rectTw(120, 1680, 1335, 1455));
    groupV_ = new QButtonGroup(this);
    static const char* vCaptions[3] = {"Top", "Middle", "Bottom"};
    for (int i = 0; i < 3; ++i) {
        optV_[i] = new QRadioButton(QString::fromLatin1(vCaptions[i]), frame2);
        optV_[i]->setObjectName(QStringLiteral("optVAlignment%1").arg(i));
        // The vertical options are stacked 360 twips apart, at tops 360, 720 and 1080, which are
        // 24, 48 and 72 pixels.
        optV_[i]->setGeometry(rectTw(240, 360 + 360 * i, 975, 255));
        groupV_->addButton(optV_[i], i);
    }

    setTabOrder(txtCaption_, optH_[0]);
    setTabOrder(optH_[2], optV_[0]);

    // Only the clerk's edits mark the page changed, not the page's own
    // filling in SelectionChanged.
    connect(txtCaption_, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    // buttonClicked fires on a click but not on setChecked, just as textEdited does not fire on
    // setText.
    connect(groupH_, &QButtonGroup::buttonClicked, this, [this] { SetChanged(true); });
    connect(groupV_, &QButtonGroup::buttonClicked, this, [this] { SetChanged(true); });

    resize(px(3400), px(3250));
}

koLabelPP::~koLabelPP() = default;

int koLabelPP::HorzValueOfOption(int option)
{
    // Indexed by option: Left gives 0, Center gives 2 and Right gives 1.
    static const int values[3] = {0, 2, 1};
    return option >= 0 && option < 3 ? values[option] : -1;
}

int koLabelPP::HorzOptionOfValue(int value)
{
    // Inverts the table by search, so value 1 gives option 2 and value 7 gives -1.
    for (int i = 0; i < 3; ++i)
        if (HorzValueOfOption(i) == value)
            return i;
    return -1;
}

void koLabelPP::SetSelectedControls(const QList<QObject*>& controls)
{
    selected_.clear();
    // QPointer turns an entry null once its control is destroyed; SelectedControls then returns
    // that null in its place.
    for (QObject* o : controls)
        selected_.append(o);
}

QList<QObject*> koLabelPP::SelectedControls() const
{
    QList<QObject*> out;
    for (const auto& o : selected_)
        out.append(o.data());
    return out;
}

QObject* koLabelPP::first() const
{
    // Both an empty selection and a destroyed first control throw the object-not-set error.
    if (selected_.isEmpty() || !selected_.first())
        throw lh::Error::objectNotSet(kSource);
    return selected_.first();
}

void koLabelPP::SetChanged(bool on)
{
    if (changed_ == on)
        return;
    changed_ = on;
    emit ChangedChanged(on);
}

void koLabelPP::SelectionChanged()
{
    QObject* label = first();
    // If a later read throws, the boxes filled before it keep their new values and the changed
    // flag is not cleared.
    txtCaption_->setText(readProperty(label, "Caption").toString());
    const int h = readProperty(label, "HorzAlignment").toInt();
    clearGroup(groupH_);
    for (int i = 0; i < 3; ++i)
        optH_[i]->setChecked(h == HorzValueOfOption(i));
    const int v = readProperty(label, "VertAlignment").toInt();
    clearGroup(groupV_);
    for (int i = 0; i < 3; ++i)
        optV_[i]->setChecked(v == i);
    SetChanged(false);
}

void koLabelPP::ApplyChanges()
{
    QObject* label = first();
    // The caption is always written first; a throw on it leaves both alignments unwritten.
    writeProperty(label, "Caption", txtCaption_->text());
    for (int i = 0; i < 3; ++i) {
        // Only the first checked option is written; with none checked the control keeps its
        // horizontal value.
        if (optH_[i]->isChecked()) {
            writeProperty(label, "HorzAlignment", HorzValueOfOption(i));
            break;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (optV_[i]->isChecked()) {
            // The option index is written directly as the VertAlignment value.
            writeProperty(label, "VertAlignment", i);
            break;
        }
    }
    SetChanged(false);
}
