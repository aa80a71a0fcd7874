#pragma once
// The screen stack: screens of the main program open one another through the
// main window. A screen that jumps elsewhere pushes itself with its record,
// then the target with the record to show, and hides; the main window pops
// one entry on each activation and shows that screen on that record.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct cScreen {
    QString ScreenName; // "Parcels", "Payments", "Remittals", "BankDeposits", "Refunds"
    QVariant SearchID;  // parcel identifier text, or a record identifier
};

class cScreenStack {
public:
    // Adds an entry on top and returns it.
    std::shared_ptr<cScreen> Push(const QString& ScreenName, const QVariant& SearchID);
    // Removes the top entry and returns it. Raises lh::Error 5 when empty.
    std::shared_ptr<cScreen> Pop();
    long Count() const { return static_cast<long>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    QList<std::shared_ptr<cScreen>> entries_;
};
