#pragma once
// What the parcel screen asks of the posting screen it opens through the
// screen registry (Screens "frmPostPayment"): a new payment for one parcel.
// The registry hands out a QWidget; the parcel screen reaches this through
// qobject_cast, so a posting screen without it is "not available".

#include <QString>
#include <QtPlugin>

class ParcelPosting {
public:
    virtual ~ParcelPosting() = default;
    // Starts a new payment for the parcel (its number as the clerk typed
    // it). False when the clerk cancelled it at a locked file: the posting
    // screen is not shown then.
    virtual bool AddParcel(const QString& PARID) = 0;
};

Q_DECLARE_INTERFACE(ParcelPosting, "levyhall.ParcelPosting")
