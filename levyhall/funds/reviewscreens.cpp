/*
 * Registers four review screens by form name. Each factory returns a new instance; the service
 * dialog and the services list come from frmservices.h.
 */
#include "levyhall/funds/reviewscreens.h"

#include "levyhall/funds/frmpayments.h"
#include "levyhall/funds/frmrefunds.h"
#include "levyhall/funds/frmservices.h"
#include "levyhall/shell/screenregistry.h"

void RegisterReviewScreens()
{
    Screens::Register(QStringLiteral("frmPayments"), [] { return new frmPayments; });
    Screens::Register(QStringLiteral("frmRefunds"), [] { return new frmRefunds; });
    Screens::Register(QStringLiteral("frmAcceptCheckForService"), [] { return new frmAcceptCheckForService; });
    Screens::Register(QStringLiteral("frmReviewServices"), [] { return new frmReviewServices; });
}
