/*
 * Shows one interim bill as a read-only property sheet. SetInterimID maps the bill to its
 * InterimID, reads that InterimBills row and adds one sheet row per column after the first, in the
 * row's column order. The constructor installs an application-wide event filter, removed in the
 * destructor. While this window is visible, the filter swallows the keys aimed at it.
 */
#include "levyhall/parcels/frminteriminfo.h"

#include "controls/gridwell/kopropertycontrol.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/tabstops.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

frmInterimInfo::frmInterimInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInterimInfo"));
    setWindowTitle(QStringLiteral("Interim Bill Information (Read Only)"));
    lh::OpenWithFirstFocus(this);
    sheet_ = new koPropertyControl(this);
    sheet_->setObjectName(QStringLiteral("koPropertyControl1"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(sheet_);
    resize(480, 560);
    // The sheet has no rows until a bill is set.
    sheet_->Fields().Clear();
    qApp->installEventFilter(this);
}

frmInterimInfo::~frmInterimInfo() { qApp->removeEventFilter(this); }

void frmInterimInfo::SetInterimID(qint64 assessedValuesId) { SetInterimID(assessedValuesId, ProgramDatabase()); }

void frmInterimInfo::SetInterimID(qint64 assessedValuesId, lh::db::Connection& db)
{
    billId_ = assessedValuesId;
    // Clearing first means a bill without an interim row leaves the sheet empty, rather than
    // showing the previous bill's fields.
    sheet_->Fields().Clear();
    const qint64 interim = qint64(lh::Val(
        GSV("Select InterimID From AssessedValues Where ID=?", db, {assessedValuesId}).toString()));
    const auto row = db.row("Select * from InterimBills Where ID=?", {interim});
    if (row) {
        // Column 0 is skipped. Each value is shown as its general text, and a null as an empty
        // cell.
        for (int i = 1; i < row->size(); ++i) {
            const QVariant v = row->value(i);
            const QString text = (!v.isValid() || lh::IsNull(v)) ? QString() : lh::GeneralText(v);
            sheet_->Fields().Add(row->names().at(i), 1, 50, text, QString());
        }
    }
    sheet_->AutoSizeFieldNameWidths();
    sheet_->setFieldNameBackColor(0x0000FF00);
}

bool frmInterimInfo::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Tab and Shift+Tab still move from row to row: the clerk reads the
    // sheet from the keyboard; nothing can be typed.
    const bool tab = (t == QEvent::KeyPress || t == QEvent::KeyRelease) &&
                     (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab);
    // ShortcutOverride is swallowed too, so shortcuts don't fire in this window, while Tab keys
    // pass on. Keys for other windows, or sent while the dialog is hidden, pass through.
    if ((t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) && !tab && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && isVisible())
        return true;
    return QDialog::eventFilter(watched, event);
}
