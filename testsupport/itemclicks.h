#pragma once
// A mouse click on the check box of an item of a list, table or tree view,
// where the view's style draws it (scrolled into view first).
//
//   lh::test::clickItemCheck(grid->view(), model->index(row, 0));

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace lh::test {

inline void clickItemCheck(QAbstractItemView* view, const QModelIndex& at)
{
    view->scrollTo(at);
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(at);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

} // namespace lh::test
