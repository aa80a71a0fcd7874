// The posting screen's refund dialog from the keyboard: the clerk types
// each box and Tab, down the dialog, the multi-line address included.

#include "levyhall/parcels/frmissuerefund.h"

#include "testsupport/printers.h"
#include "testsupport/scratchdb.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

TEST(IssueRefundDialog, TabGoesOwnerAddressNotesAmountAndLeavesTheAddress)
{
    lh::test::ScratchDatabase sdb; // Accept checks the boxes against the refund's columns
    sdb.makeProgramDatabase();
    frmIssueRefund d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.txtFields[0]->setFocus();
    QList<QWidget*> focusAfterEachTab;
    // Enter in the address starts its next line; Tab leaves it.
    for (const char* typed : {"SMITH JOHN", "12 Main St\rSpringfield PA", "mail Monday", "42"}) {
        lh::test::queueKeys(&d, QString::fromLatin1(typed) + QLatin1Char('\t'));
        QCoreApplication::processEvents();
        focusAfterEachTab << QApplication::focusWidget();
    }
    EXPECT_EQ(d.txtFields[0]->text(), "SMITH JOHN");
    EXPECT_EQ(d.Address(), "12 Main St\r\nSpringfield PA");
    EXPECT_EQ(d.txtFields[1]->text(), "mail Monday");
    EXPECT_EQ(d.txtNum[0]->value(), lh::Currency::fromWhole(42));
    EXPECT_EQ(focusAfterEachTab, (QList<QWidget*>{d.txtAddress, d.txtFields[1], d.txtNum[0], d.Command1}));
    // Enter on the focused Accept accepts.
    lh::test::queueKeys(&d, QStringLiteral("\r"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.UserCancel);
    EXPECT_FALSE(d.isVisible());
}
