#pragma once
// The parcel screen's two small dialogs for owners and the mailing
// address. Both are shown modally, answer by hiding themselves and stay
// loaded; the caller sets every field before each showing (the owner
// dialog's date: today, when adding). Neither has a working close box: the
// buttons answer.
//
//   frmAddNewOwner: "Owner 1", "Owner 2" (letters a-z typed become upper
//       case) and, when adding, the effective date; Accept refuses an empty
//       or invalid date while the date is shown, and a name longer than its
//       column (BoxFitsColumn), naming the box. Cancel (the member) is false
//       after Accept, true after Cancel.
//   frmEditAddress: "Address 1" to "Address 3"; Accept refuses a line longer
//       than its column, naming the box. UserCanceled is false after Accept,
//       true after "Cancel ". The focus goes to "Address 1" at every
//       activation but the one after a refusal, which leaves it on the box
//       named.

#include <QDateTime>
#include <QDialog>
#include <QPointer>

class FormattedBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmAddNewOwner : public QDialog {
    Q_OBJECT
public:
    explicit frmAddNewOwner(QWidget* parent = nullptr);

    bool Cancel = true;

    FormattedBox* DateEffective() const { return dateEffective_; }
    QLineEdit* txtFields(int index) const { return index == 0 ? owner1_ : owner2_; }
    QPushButton* btnAccept() const { return btnAccept_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    // Shows or hides the date and its label (adding shows it, editing not).
    void SetDateVisible(bool on);
    bool DateVisible() const { return dateVisible_; }
    // The accepted date (midnight); invalid while the box holds no date.
    QDateTime EffectiveDate() const;

    void btnAccept_Click();
    void btnCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    FormattedBox* dateEffective_ = nullptr;
    QLabel* lblDate_ = nullptr;
    QLineEdit* owner1_ = nullptr;
    QLineEdit* owner2_ = nullptr;
    QPushButton* btnAccept_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool dateVisible_ = true;
};

class frmEditAddress : public QDialog {
    Q_OBJECT
public:
    explicit frmEditAddress(QWidget* parent = nullptr);

    bool UserCanceled = true;

    QLineEdit* txtFields(int index) const { return lines_[index]; }

    void btnAccept_Click();
    void btnCancel_Click();

protected:
    bool event(QEvent* e) override;
    void reject() override;

private:
    QLineEdit* lines_[3] = {};
    QPointer<QLineEdit> refused_; // the box a refusal named, until the next activation
};
