#include "testsupport/screencheck.h"

#include "platform/ui/escapekey.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace lh::test {

namespace {

QString shortText(QString t)
{
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.size() > 40 ? t.left(37) + QStringLiteral("...") : t;
}

QString textOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->placeholderText();
    return {};
}

bool readOnlyBox(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<const QAbstractSpinBox*>(w))
        return e->isReadOnly();
    return false;
}

// The option buttons that exclude each other with `r`, in the order Qt keeps them.
QList<QRadioButton*> radioGroup(QRadioButton* r)
{
    QList<QRadioButton*> out;
    if (QButtonGroup* g = r->group()) {
        if (g->exclusive())
            for (QAbstractButton* b : g->buttons())
                if (auto* o = qobject_cast<QRadioButton*>(b))
                    out << o;
    } else if (r->autoExclusive() && r->parentWidget()) {
        for (QRadioButton* o : r->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (o->autoExclusive() && !o->group())
                out << o;
    }
    if (out.isEmpty())
        out << r;
    return out;
}

QRect rectIn(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

bool shown(const QWidget* w, const QWidget* window) { return w == window || w->isVisibleTo(window); }

// A control Tab may stop at (before read-only boxes are taken out).
bool focusable(const QWidget* w, const QWidget* window)
{
    return w != window && shown(w, window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The control that stands for `w` in the Tab order: `w` or the outermost
// focusable control around it (a box inside a spin box or a combo box, a
// cell editor inside a grid).
QWidget* stopOf(QWidget* w, QWidget* window)
{
    QWidget* stop = w;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && p != window; p = p->parentWidget())
        if (focusable(p, window) && !qobject_cast<QScrollArea*>(p))
            stop = p;
    return stop;
}

// Reading order. Every stop belongs to the smallest panel (a group box, a
// frame with a border, a tab page, a widget holding stops) that contains it
// on the screen, whichever widget its parent is; a panel is read whole where
// it stands among its neighbours.
struct Node {
    QWidget* widget = nullptr; // the stop, or the panel
    QRect rect;
    bool stop = false;
    QList<Node*> children;
};

bool isPanel(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) || qobject_cast<const QScrollArea*>(w))
        return true;
    if (auto* f = qobject_cast<const QFrame*>(w))
        return f->frameShape() != QFrame::NoFrame && !qobject_cast<const QLabel*>(w) &&
               !qobject_cast<const QAbstractScrollArea*>(w);
    return false;
}

// Controls that set the Tab order of their own boxes (the payment periods
// go down each column): inside them Tab goes their way.
bool ownOrder(const QWidget* w)
{
    static const char* const kControls[] = {"PaymentPeriods"};
    for (const char* c : kControls)
        if (w->inherits(c))
            return true;
    return false;
}

// `line`: the height of a line of controls in the window's font.
void order(QList<Node*>& nodes, int line)
{
    QList<Node*> rest = nodes, out;
    while (!rest.isEmpty()) {
        Node* pick = *std::min_element(rest.begin(), rest.end(), [](const Node* a, const Node* b) {
            return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
        });
        // Something on the same line further left is read first. Two things
        // share a line when their tops lie closer than a line and than the
        // lower one is high (tall panels and grids share their first line only).
        auto sameLine = [line](const Node* a, const Node* b) {
            return qAbs(a->rect.top() - b->rect.top()) < std::min({a->rect.height(), b->rect.height(), line});
        };
        for (int guard = 0; guard < rest.size(); ++guard) {
            Node* left = nullptr;
            for (Node* n : rest) {
                if (n != pick && sameLine(n, pick) && n->rect.left() < pick->rect.left() &&
                    (!left || n->rect.left() < left->rect.left()))
                    left = n;
            }
            if (!left)
                break;
            pick = left;
        }
        out << pick;
        rest.removeOne(pick);
    }
    nodes = out;
    for (Node* n : nodes) {
        if (n->widget && ownOrder(n->widget)) {
            // Their own order: the window's focus chain.
            QList<QWidget*> chain;
            for (QWidget* w = n->widget->nextInFocusChain(); w && w != n->widget && chain.size() < 10000; w = w->nextInFocusChain())
                chain << w;
            std::stable_sort(n->children.begin(), n->children.end(),
                             [&](const Node* a, const Node* b) { return chain.indexOf(a->widget) < chain.indexOf(b->widget); });
        } else {
            order(n->children, line);
        }
    }
}

void flatten(const Node* n, QList<QWidget*>& out)
{
    if (n->stop)
        out << n->widget;
    for (const Node* c : n->children)
        flatten(c, out);
}

QString names(const QList<QWidget*>& ws)
{
    QStringList out;
    for (const QWidget* w : ws)
        out << ControlName(w);
    return out.join(QStringLiteral(" -> "));
}

// ---- texts --------------------------------------------------------------------------

QString plain(QString t)
{
    // A single "&" marks the access key and is not shown.
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

int widest(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

struct Cuts {
    QWidget* window;
    QStringList lines;
    void check(const QWidget* w, const QString& what, const QString& text, int need, int room)
    {
        if (qEnvironmentVariableIsSet("LH_DEBUG_CUTS"))
            qDebug() << ControlName(w) << what << text << need << room;
        if (need > room)
            lines << QStringLiteral("%1 \"%2\"%3 needs %4 px, has %5")
                         .arg(ControlName(w), shortText(text), what.isEmpty() ? QString() : QStringLiteral(" (") + what + ')')
                         .arg(need)
                         .arg(room);
    }
};

void checkLabel(Cuts& cuts, QLabel* l)
{
    if (l->text().isEmpty() || (l->pixmap().isNull() == false))
        return;
    const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const int indent = qMax(0, l->indent());
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        if (l->wordWrap()) {
            doc.setTextWidth(cr.width() - indent);
            cuts.check(l, QStringLiteral("height"), doc.toPlainText(), qCeil(doc.size().height()), cr.height());
        } else {
            cuts.check(l, {}, doc.toPlainText(), qCeil(doc.idealWidth()), cr.width() - indent);
        }
        return;
    }
    const QString text = l->buddy() ? plain(l->text()) : l->text();
    if (l->wordWrap()) {
        cuts.check(l, QStringLiteral("height"), text, l->heightForWidth(l->width()), l->height());
        return;
    }
    const QFontMetrics fm(l->font());
    cuts.check(l, {}, text, widest(fm, text), cr.width() - indent);
    cuts.check(l, QStringLiteral("height"), text, int(text.count(QLatin1Char('\n')) + 1) * fm.height(), cr.height() + 1);
}

void checkButton(Cuts& cuts, QAbstractButton* b)
{
    const QString text = plain(b->text());
    if (text.isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    const int need = widest(b->fontMetrics(), text) + icon;
    if (auto* p = qobject_cast<QPushButton*>(b)) {
        if (p->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (p->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (p->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        cuts.check(b, {}, text, need, b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width());
    } else if (qobject_cast<QCheckBox*>(b)) {
        cuts.check(b, {}, text, need, b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width());
    } else if (qobject_cast<QRadioButton*>(b)) {
        cuts.check(b, {}, text, need, b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).width());
    } else if (auto* t = qobject_cast<QToolButton*>(b)) {
        // Under its picture the text has the button's width; beside it, what the picture leaves.
        const int room = t->width() - 4;
        if (t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            cuts.check(b, {}, text, widest(b->fontMetrics(), text), room);
        else if (t->toolButtonStyle() != Qt::ToolButtonIconOnly)
            cuts.check(b, {}, text, need, room);
    }
}

void checkGroupBox(Cuts& cuts, QGroupBox* g)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int text = g->fontMetrics().horizontalAdvance(plain(g->title()));
    cuts.check(g, QStringLiteral("title"), g->title(), qMax(label.left(), 0) + text, g->width());
}

void checkComboBox(Cuts& cuts, QComboBox* c)
{
    if (c->isEditable() || c->currentText().isEmpty())
        return; // an editable one shows its text in its line box
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.currentIcon = c->itemIcon(c->currentIndex());
    opt.iconSize = c->iconSize();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int icon = opt.currentIcon.isNull() ? 0 : c->iconSize().width() + 4;
    cuts.check(c, {}, c->currentText(), c->fontMetrics().horizontalAdvance(c->currentText()) + icon, field.width());
}

void checkLineEdit(Cuts& cuts, QLineEdit* e)
{
    const QString text = e->displayText();
    if (text.isEmpty())
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins m = e->textMargins();
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(m);
    // The box keeps two pixels each side of its text.
    cuts.check(e, {}, text, e->fontMetrics().horizontalAdvance(text), r.width() - 4);
}

// The columns shown first: those in sight whole when the view opens (one
// cut by the view's edge is scrolled to).
QList<int> firstColumns(const QHeaderView* h)
{
    QList<int> out;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical) || h->sectionSize(logical) <= 0)
            continue;
        const int x = h->sectionViewportPosition(logical);
        if (x >= 0 && x + h->sectionSize(logical) <= h->viewport()->width())
            out << logical;
    }
    return out;
}

void checkHeader(Cuts& cuts, QAbstractItemView* view, QHeaderView* h)
{
    if (!h->model())
        return;
    for (int logical : firstColumns(h)) {
        const QString text = h->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const int room = h->sectionSize(logical);
        QStyleOptionHeader opt;
        opt.initFrom(h);
        opt.rect = QRect(0, 0, room, h->height());
        opt.section = logical;
        opt.text = text;
        opt.textAlignment = Qt::Alignment(h->model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        if (!opt.textAlignment)
            opt.textAlignment = h->defaultAlignment();
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == logical)
            opt.sortIndicator = h->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                             : QStyleOptionHeader::SortUp;
        QFont font = h->font();
        const QVariant f = h->model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
        if (f.isValid())
            font = f.value<QFont>();
        const QRect label = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h);
        cuts.check(view, QStringLiteral("column header"), text, widest(QFontMetrics(font), text), label.width());
    }
}

void checkCells(Cuts& cuts, QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    QList<int> columns = {0};
    if (auto* t = qobject_cast<QTableView*>(view))
        columns = firstColumns(t->horizontalHeader());
    const bool wrap = qobject_cast<QTableView*>(view) && static_cast<QTableView*>(view)->wordWrap();
    const QRect port = view->viewport()->rect();
    const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int row = 0; row < model->rowCount(view->rootIndex()) && row < 500; ++row) {
        for (int col : columns) {
            const QModelIndex idx = model->index(row, col, view->rootIndex());
            const QRect cell = view->visualRect(idx);
            if (!cell.isValid() || cell.top() >= port.bottom() || cell.bottom() <= port.top() || view->indexWidget(idx) ||
                view->isPersistentEditorOpen(idx))
                continue;
            const QVariant value = model->data(idx, Qt::DisplayRole);
            if (!value.isValid())
                continue;
            auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(idx));
            const QString text = delegate ? delegate->displayText(value, view->locale()) : value.toString();
            if (text.isEmpty())
                continue;
            QStyleOptionViewItem opt;
            opt.initFrom(view);
            opt.rect = cell.intersected(port);
            opt.rect.setLeft(cell.left()); // a cell cut at the left edge is scrolled, not cut
            opt.rect.setRight(qMin(cell.right(), port.right()));
            opt.text = text;
            opt.features = QStyleOptionViewItem::HasDisplay;
            const QVariant font = model->data(idx, Qt::FontRole);
            opt.font = font.isValid() ? font.value<QFont>() : view->font();
            opt.fontMetrics = QFontMetrics(opt.font);
            if (model->data(idx, Qt::CheckStateRole).isValid())
                opt.features |= QStyleOptionViewItem::HasCheckIndicator;
            if (model->data(idx, Qt::DecorationRole).isValid()) {
                opt.features |= QStyleOptionViewItem::HasDecoration;
                opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
            }
            const QVariant align = model->data(idx, Qt::TextAlignmentRole);
            opt.displayAlignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
            const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
            const QString where = QStringLiteral("row %1, column %2").arg(row + 1).arg(col + 1);
            const int room = textRect.width() - 2 * textMargin;
            if (wrap) {
                // Broken into lines at its spaces: each line and all of them must fit.
                const QRect lines = opt.fontMetrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
                cuts.check(view, where, text, lines.width(), room);
                cuts.check(view, where + QStringLiteral(" height"), text, lines.height(), textRect.height());
            } else {
                cuts.check(view, where, text, widest(opt.fontMetrics, text), room);
            }
        }
    }
}

} // namespace

QString ControlName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    // A control of an array: its index (toolvane's setControlIndex).
    if (const QVariant index = w->property("index"); index.isValid())
        name += QStringLiteral("(%1)").arg(index.toInt());
    // A name several controls of the window share goes with its holder's.
    const QWidget* window = w->window();
    if (!w->objectName().isEmpty() && window->findChildren<QWidget*>(w->objectName()).size() > 1)
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
                name = p->objectName() + u'/' + name;
                break;
            }
    const QString text = textOf(w);
    if (!text.isEmpty())
        name += QStringLiteral(" '") + shortText(text) + '\'';
    return name;
}

QList<QWidget*> TabStopsInReadingOrder(QWidget* window)
{
    // The stops: focusable controls not inside another, read-only boxes left out.
    QList<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !focusable(w, window) || stopOf(w, window) != w || readOnlyBox(w))
            continue;
        // A group of option buttons is one stop: the one chosen, else the first.
        if (auto* r = qobject_cast<QRadioButton*>(w)) {
            const QList<QRadioButton*> group = radioGroup(r);
            QRadioButton* chosen = nullptr;
            for (QRadioButton* o : group)
                if (o->isChecked() && focusable(o, window))
                    chosen = o;
            if (!chosen)
                for (QRadioButton* o : group)
                    if (!chosen && focusable(o, window))
                        chosen = o;
            if (chosen != r)
                continue;
        }
        stops << w;
    }
    // The panels that hold them.
    QList<QWidget*> panels;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !shown(w, window) || stops.contains(w))
            continue;
        bool holds = isPanel(w);
        for (QWidget* s : stops)
            holds = holds || w->isAncestorOf(s);
        if (holds)
            panels << w;
    }
    QHash<QWidget*, Node*> nodeOf;
    std::vector<std::unique_ptr<Node>> owned;
    auto make = [&](QWidget* w, bool stop) {
        owned.push_back(std::make_unique<Node>());
        Node* n = owned.back().get();
        n->widget = w;
        n->rect = rectIn(w, window);
        n->stop = stop;
        nodeOf.insert(w, n);
        return n;
    };
    Node root;
    root.widget = window;
    root.rect = window->rect();
    for (QWidget* p : panels)
        make(p, false);
    for (QWidget* s : stops)
        make(s, true);
    // Each node joins the panel around the middle of its first line (an
    // unfolded list belongs where its head is): the nearest of its holders
    // there, else the smallest panel there whichever widget its parent is.
    for (auto& n : owned) {
        // What of it its parent shows (an entry half out of sight is where its shown half is).
        QWidget* parent = n->widget->parentWidget();
        const QRect seen = parent == window ? n->rect : n->rect & rectIn(parent, window);
        const QRect at = seen.isEmpty() ? n->rect : seen;
        const QPoint middle(at.center().x(), at.top() + qMin(at.height(), 16) / 2);
        Node* best = nullptr;
        for (QWidget* p = n->widget->parentWidget(); p && p != window && !best; p = p->parentWidget())
            if (Node* pn = nodeOf.value(p); pn && !pn->stop && pn->rect.contains(middle))
                best = pn;
        // Placed outside its holder (a filter entry of a column scrolled out
        // of sight): it stays with its holder.
        if (!best && seen.isEmpty())
            for (QWidget* p = parent; p && p != window && !best; p = p->parentWidget())
                if (Node* pn = nodeOf.value(p); pn && !pn->stop)
                    best = pn;
        qint64 bestArea = std::numeric_limits<qint64>::max();
        for (QWidget* p : best ? QList<QWidget*>() : panels) {
            Node* pn = nodeOf.value(p);
            const qint64 area = qint64(pn->rect.width()) * pn->rect.height();
            if (pn != n.get() && !n->widget->isAncestorOf(p) && pn->rect.contains(middle) && pn->rect != n->rect &&
                area < bestArea) {
                best = pn;
                bestArea = area;
            }
        }
        (best ? best : &root)->children << n.get();
    }
    order(root.children, 2 * window->fontMetrics().height());
    QList<QWidget*> out;
    flatten(&root, out);
    return out;
}

QString TabOrderProblem(QWidget* window)
{
    const QList<QWidget*> expected = TabStopsInReadingOrder(window);
    QWidget* first = QApplication::focusWidget();
    if (!first || (first != window && !window->isAncestorOf(first)))
        return expected.isEmpty() ? QString() : QStringLiteral("nothing in the window has the focus when it opens");
    QWidget* const firstStop = stopOf(first, window);
    if (!expected.contains(firstStop))
        return QStringLiteral("the first focus, %1, is no Tab stop; the stops: %2").arg(ControlName(firstStop), names(expected));

    // Each Tab must go to the control that follows in reading order as the
    // window stands then (a box the focus fills may enable a button).
    QList<QWidget*> walk = {firstStop}, now = expected;
    QString problem;
    int same = 0;
    for (int keys = 0; keys < 2000 && problem.isEmpty(); ++keys) {
        now = TabStopsInReadingOrder(window);
        const qsizetype at = now.indexOf(walk.last());
        QWidget* want = at < 0 ? nullptr : now.value((at + 1) % now.size());
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : window, Qt::Key_Tab);
        f = QApplication::focusWidget();
        if (!f || (f != window && !window->isAncestorOf(f))) {
            problem = QStringLiteral("Tab from %1 leaves the window").arg(ControlName(walk.last()));
            break;
        }
        QWidget* s = f == first ? firstStop : stopOf(f, window);
        if (s == walk.last() && f != first) {
            // A control of several boxes moves on inside, and then out.
            if (++same > 40)
                problem = QStringLiteral("Tab stays in %1").arg(ControlName(s));
            continue;
        }
        same = 0;
        if (s != want)
            problem = QStringLiteral("Tab from %1 goes to %2, not to %3").arg(ControlName(walk.last()), ControlName(s), ControlName(want));
        else if (s == firstStop)
            break; // round
        else if (walk.contains(s))
            problem = QStringLiteral("Tab comes back to %1 before the first focus").arg(ControlName(s));
        walk << s;
    }
    if (problem.isEmpty())
        return {};
    return QStringLiteral("%1\n  Tab went:      %2\n  reading order: %3").arg(problem, names(walk), names(now));
}

QString OneTabProblem(QWidget* window)
{
    const QList<QWidget*> expected = TabStopsInReadingOrder(window);
    QWidget* first = QApplication::focusWidget();
    const qsizetype at = first ? expected.indexOf(stopOf(first, window)) : -1;
    if (at < 0)
        return QStringLiteral("the first focus, %1, is no Tab stop; the stops: %2").arg(ControlName(first), names(expected));
    QWidget* next = expected.value((at + 1) % expected.size());
    QTest::keyClick(first, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (now && stopOf(now, window) == next)
        return {};
    return QStringLiteral("Tab from %1 goes to %2, not to %3\n  reading order: %4")
        .arg(ControlName(first), ControlName(now), ControlName(next), names(expected));
}

QString FocusName(QWidget* window)
{
    QWidget* f = QApplication::focusWidget();
    if (!f || (f != window && !window->isAncestorOf(f)))
        return QStringLiteral("(nothing)");
    return ControlName(stopOf(f, window));
}

int FocusStop(QWidget* window)
{
    QWidget* f = QApplication::focusWidget();
    if (!f || (f != window && !window->isAncestorOf(f)))
        return -1;
    return int(TabStopsInReadingOrder(window).indexOf(stopOf(f, window)));
}

void TypeInto(QWidget* window)
{
    auto typeHere = [window] {
        QWidget* f = QApplication::focusWidget();
        if (f && window->isAncestorOf(f) && !readOnlyBox(f) &&
            (qobject_cast<QLineEdit*>(f) || qobject_cast<QPlainTextEdit*>(f) || qobject_cast<QTextEdit*>(f) ||
             qobject_cast<QAbstractSpinBox*>(f)))
            QTest::keyClicks(f, QStringLiteral("1"));
    };
    typeHere();
    for (int i = 0; i < 2; ++i)
        if (QWidget* f = QApplication::focusWidget(); f && window->isAncestorOf(f))
            QTest::keyClick(f, Qt::Key_Tab);
    typeHere();
}

namespace {

// The visible, enabled buttons of the window whose text (without its
// access key, blanks and case) is one of `texts`, the first of them.
QAbstractButton* buttonNamed(QWidget* window, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(window) && b->isEnabled() && b->window() == window &&
                plain(b->text()).trimmed().compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return b;
    return nullptr;
}

} // namespace

QAbstractButton* CancelButton(QWidget* window) { return buttonNamed(window, {"Cancel", "Exit", "Close"}); }

QAbstractButton* AcceptButton(QWidget* window)
{
    if (QAbstractButton* b = buttonNamed(window, {"OK", "Accept", "Save", "Select", "Yes"}))
        return b;
    QAbstractButton* cancel = CancelButton(window);
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b != cancel && b->isVisibleTo(window) && b->isEnabled() && b->window() == window)
            return b;
    return nullptr;
}

QStringList CutTexts(QWidget* window)
{
    // A text set from the event loop (figures read on another thread) gets
    // its room once the layout requests it posted have run, before the
    // window is painted: measure what the clerk sees. Each pass runs the
    // requests the one before posted for the widgets above (a bounded chain).
    for (int depth = 0; depth < 16; ++depth)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Cuts cuts{window, {}};
    const int title = TitleBarWidth(window);
    if (!window->windowTitle().isEmpty() && window->width() < title)
        cuts.lines << QStringLiteral("window title \"%1\" needs %2 px, has %3").arg(window->windowTitle()).arg(title).arg(window->width());
    QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->isWindow() || !shown(w, window))
            continue;
        // Under a widget shown over the whole of it (a hidden page) nothing is read.
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(cuts, l);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(cuts, b);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(cuts, g);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            checkComboBox(cuts, c);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            checkLineEdit(cuts, e);
        else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            if (auto* t = qobject_cast<QTableView*>(v); t && t->horizontalHeader()->isVisibleTo(window))
                checkHeader(cuts, v, t->horizontalHeader());
            checkCells(cuts, v);
        }
    }
    return cuts.lines;
}

QString BeyondTheScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame)) {
        // A grid that cannot show every column scrolls only when the screen
        // has no more room for the window (a column cut at the grid's edge),
        // also once rows fill it: its vertical scroll bar, not shown while
        // it is empty, then takes its width from the columns.
        const int slack = 32;
        if (frame.width() >= area.width() - slack)
            return {};
        for (QTableView* v : window->findChildren<QTableView*>()) {
            if (v->window() != window || !v->isVisibleTo(window) || !v->horizontalHeader()->isVisibleTo(window))
                continue;
            int room = v->viewport()->width();
            if (!v->verticalScrollBar()->isVisible() && v->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                room -= v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v->verticalScrollBar());
            // A last column stretched over the rest of the width gives it back.
            const QHeaderView* h = v->horizontalHeader();
            int length = h->length();
            if (h->stretchLastSection())
                for (int i = h->count() - 1; i >= 0; --i)
                    if (const int logical = h->logicalIndex(i); !h->isSectionHidden(logical)) {
                        length -= h->sectionSize(logical) - h->minimumSectionSize();
                        break;
                    }
            const int more = length - room;
            if (more > 0)
                return QStringLiteral("%1 does not show every column once its rows fill it (%2 px more), in a window of %3 px "
                                      "on a screen of %4")
                    .arg(ControlName(v))
                    .arg(more)
                    .arg(frame.width())
                    .arg(area.width());
        }
        return {};
    }
    return QStringLiteral("the window's frame, %1 x %2 at (%3, %4), stands beyond the screen's available area, %5 x %6 at (%7, %8)")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.left())
        .arg(frame.top())
        .arg(area.width())
        .arg(area.height())
        .arg(area.left())
        .arg(area.top());
}

bool IsWorkInProgress(const QWidget* w) { return qobject_cast<const QProgressDialog*>(w) != nullptr; }

ModalCheck::ModalCheck(std::function<void(QWidget*)> check, Means means) : ran_(std::make_shared<bool>(false))
{
    if (!means)
        means = [](const QWidget* w) { return !IsWorkInProgress(w); };
    // Polls from the event loop (the dialog's own, once it runs) until the
    // modal window it means is up, checks it once its events have run, and
    // leaves it. Another modal window (a progress window that comes first)
    // is looked past; the one meant stands on top once that one has gone.
    auto* timer = new QTimer;
    poll_ = timer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check, means, ran = ran_] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !means(w))
            return;
        timer->stop();
        QTimer::singleShot(0, timer, [timer, w = QPointer<QWidget>(w), check, ran] {
            // Gone before its events ran: the one meant is still to come.
            if (!w || !w->isVisible()) {
                timer->start();
                return;
            }
            check(w);
            *ran = true;
            // The check may have closed it the clerk's way.
            if (!w || !w->isVisible())
                return;
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            else
                w->hide();
        });
    });
    timer->start();
}

ModalCheck::~ModalCheck() { delete poll_; }

QStringList ScreensWithoutCase(const QStringList& registered, const ScreenCase* begin, const ScreenCase* end,
                               const QStringList& others)
{
    QStringList out;
    for (const QString& name : registered) {
        bool found = others.contains(name, Qt::CaseInsensitive);
        for (const ScreenCase* c = begin; c != end && !found; ++c)
            found = QString::fromStdString(c->name).section(u'_', 0, 0).compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            out << name;
    }
    return out;
}

void EveryScreen::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::processEvents();
    current_ = nullptr;
}

void EveryScreen::showActivated(QWidget* window)
{
    window->show();
    // Offscreen does not activate a window shown again once it was hidden
    // while active; the clerk's click does.
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
    wm.activate(window);
    wm.settle();
}

void EveryScreen::checkDialog(const WindowCheck& check, const std::function<void()>& open, ModalCheck::Means means)
{
    ModalCheck modal(check, std::move(means));
    open();
    wm.settle();
    EXPECT_TRUE(modal.ran()) << "no dialog came up; asked: " << prompts.messages().join(u'|').toStdString();
}

void EveryScreen::checkTabOrder()
{
    const ScreenCase& c = GetParam();
    bool checked = false;
    c.open([&](QWidget* window) {
        checked = true;
        const QString problem = c.oneTab ? OneTabProblem(window) : TabOrderProblem(window);
        if (c.tabPending.empty())
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_FALSE(problem.isEmpty()) << "Tab order now right: the mark for \"" << c.tabPending << "\" goes";
    });
    EXPECT_TRUE(checked) << "the window did not open";
}

void EveryScreen::checkDisabledFocus()
{
    const ScreenCase& c = GetParam();
    bool checked = false;
    c.open([&](QWidget* window) {
        checked = true;
        QAbstractButton* exit = EscapeButtonOf(window);
        if (!exit)
            return;
        showActivated(window);
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (b == exit || !b->isVisible() || !b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus))
                continue;
            b->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != b)
                continue;
            b->setEnabled(false);
            EXPECT_NE(QApplication::focusWidget(), exit) << b->objectName().toStdString() << " handed the focus to "
                                                         << exit->objectName().toStdString();
            b->setEnabled(true);
        }
    });
    EXPECT_TRUE(checked) << "the window did not open";
}

void EveryScreen::checkSecondOpening()
{
    const ScreenCase& c = GetParam();
    // Closes the dialog the clerk's way: by the button given; when that was
    // refused (a box said why) or there is none, by Cancel, else its close box.
    auto close = [](QWidget* window, QAbstractButton* button) {
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        if (window->isVisible()) {
            if (QAbstractButton* cancel = CancelButton(window))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else
                window->close();
        }
    };
    QString first;
    int firstStop = -1;
    bool dialog = false;
    bool opened = false;
    c.open([&](QWidget* window) {
        opened = true;
        dialog = qobject_cast<QDialog*>(window) != nullptr;
        first = FocusName(window);
        firstStop = FocusStop(window);
        if (!dialog)
            return;
        TypeInto(window);
        close(window, CancelButton(window));
    });
    ASSERT_TRUE(opened) << "the window did not open";
    if (!dialog)
        GTEST_SKIP() << "not a dialog";
    // Opened again: the focus and Tab as at first; then typed into and closed.
    auto reopen = [&](const char* after, const std::function<void(QWidget*)>& then) {
        bool checked = false;
        c.open([&](QWidget* window) {
            checked = true;
            // The same place in reading order (a control made afresh for
            // each opening may have another name).
            EXPECT_EQ(FocusStop(window), firstStop) << "the first focus, opened again after " << after << ", is "
                                                    << FocusName(window).toStdString() << ", not " << first.toStdString();
            const QString problem = c.oneTab ? OneTabProblem(window) : TabOrderProblem(window);
            if (c.tabPending.empty()) {
                EXPECT_TRUE(problem.isEmpty()) << "opened again after " << after << ": " << problem.toStdString();
            }
            then(window);
        });
        EXPECT_TRUE(checked) << "the window did not open again after " << after;
    };
    bool accepted = false;
    reopen("typing and Cancel", [&](QWidget* window) {
        TypeInto(window);
        QAbstractButton* accept = c.noAccept.empty() ? AcceptButton(window) : nullptr;
        accepted = accept != nullptr;
        close(window, accept);
    });
    if (accepted)
        reopen("typing and its accepting button", [&](QWidget* window) { close(window, CancelButton(window)); });
}

void EveryScreen::checkFitsTheScreen()
{
    const ScreenCase& c = GetParam();
    bool checked = false;
    c.open([&](QWidget* window) {
        checked = true;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            const QSize area = window->screen()->availableGeometry().size();
            ASSERT_EQ(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height()).toStdString(), "1024 x 768")
                << "the test programs' monitor";
        }
        const QString beyond = BeyondTheScreen(window);
        EXPECT_TRUE(beyond.isEmpty()) << beyond.toStdString();
    });
    EXPECT_TRUE(checked) << "the window did not open";
}

void EveryScreen::checkTextsFit()
{
    const ScreenCase& c = GetParam();
    bool checked = false;
    c.open([&](QWidget* window) {
        checked = true;
        // LH_SCREENSHOTS=<folder>: each window as the check saw it, as PNG.
        const QString shots = qEnvironmentVariable("LH_SCREENSHOTS");
        if (!shots.isEmpty())
            window->grab().save(QDir(shots).filePath(QString::fromStdString(c.name) + QStringLiteral(".png")));
        const QStringList cut = CutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << window->width() << "x" << window->height() << " " << cut.join('\n').toStdString();
    });
    EXPECT_TRUE(checked) << "the window did not open";
}

} // namespace lh::test
