#pragma once
// ParcelEntry: the entry control for a parcel number. Four number boxes
// (District "00", Map "000", Block "000.0", Parcel "000.00") joined by "-"
// into the parcel identifier, e.g. 01-023-004.5-006.70. Every change looks
// the identifier up in Parcels, colours the captions (light green found,
// light red not found) and raises ParcelFound or ParcelInvalid; a 250 ms
// one-shot timer then raises Changed once for a burst of changes. Enter
// raises Accept.
//
// Keys in any part: Enter accept, F8 Clear, Ctrl+F Find, Page Down/Up next
// or previous parcel in identifier order, Up/Down swallowed. Characters:
// "{" readies for a bar-code reader, "/" zeroes a part (not District), "*"
// goes left (not District), "-" goes right (refused in Parcel).
//
// The lookups run on the program's open database (ProgramDatabase()), or on
// the connection a host hands in with setDatabase (a plug-in's own).
// Database errors of Value, Find and the public methods reach the caller;
// those met while handling keys and the timer are shown in a message box.

#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QTimer;

namespace lh {
class PropertyBag;
namespace db {
class Connection;
}
}

class ParcelEntry : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE setValue)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(int DefaultDistrict READ DefaultDistrict WRITE setDefaultDistrict)
    Q_PROPERTY(QVariant CaptionBackcolor READ CaptionBackcolor WRITE setCaptionBackcolor)

public:
    static constexpr int kParts = 4;
    static constexpr int kChangeInterval = 250; // ms

    explicit ParcelEntry(QWidget* parent = nullptr);
    ~ParcelEntry() override;

    // The four parts as each box shows them, joined by "-".
    QString Value();
    // Sets the parts from a text split at "-" (missing or unreadable parts
    // give 0), then looks the identifier up.
    void setValue(const QString& value);
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    int DefaultDistrict() const { return defaultDistrict_; }
    // 0..255; the District part shows at most two digits. Clears the parts.
    void setDefaultDistrict(int district);
    QVariant CaptionBackcolor() const { return captionBackcolor_; }
    void setCaptionBackcolor(const QVariant& colour);

    // District = DefaultDistrict, the other parts 0, focus to Map.
    void Clear();
    // Opens the record finder over the parcels; a chosen one becomes Value.
    void Find();
    // All parts 0, focus to District, for a reader that types the whole number.
    void ReadyBarCode();

    // Moves to the next (+1) or previous (-1) parcel in identifier order;
    // nothing happens when the current identifier is not a parcel.
    void MoveParcel(int step);

    // The stored properties of the host form.
    void ReadProperties(const lh::PropertyBag& bag);
    void WriteProperties(lh::PropertyBag& bag) const;
    bool propertiesChanged() const { return propertiesChanged_; }

    // The record finder Find uses: by default one instance made on first use
    // and kept for the run. The main program hands in its own program-wide
    // finder. The window must be a QDialog with the finder's RS, Title,
    // FieldDefs and FoundID properties.
    using FinderSource = std::function<QWidget*()>;
    static void setFinderSource(FinderSource source);

    // The connection of the lookups and of browsing; nullptr (the default)
    // means the program's open database. Not owned.
    void setDatabase(lh::db::Connection* db) { db_ = db; }

    // For hosts and tests.
    QLineEdit* part(int index) const { return num_[index]; }
    QLabel* caption(int index) const { return cap_[index]; }
    QTimer* changeTimer() const { return tmrRaiseChangeEvent_; }
    // The value text last read or set through Value.
    QString storedValue() const { return value_; }

    static QString partFormat(int index);

signals:
    void Changed(const QString& value);
    void Accept(const QString& value);
    void ParcelFound(const QString& value);
    void ParcelInvalid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    lh::db::Connection& database() const;
    void Lookup();
    double parcelCount();
    void partChanged();
    void raiseChangeEvent();
    void setPart(int index, double number);
    void focusPart(int index);
    void paintNumberArea(int index, bool focused);
    int indexOf(QObject* o) const;
    bool handleKeyDown(int index, QKeyEvent* e);
    bool handleKeyPress(int index, QKeyEvent* e);
    // Runs a handler's work under the one handler guard, at the control's place.
    bool guarded(const char* handler, const std::function<void()>& work);

    std::array<QLineEdit*, kParts> num_{};
    std::array<QLabel*, kParts> cap_{};
    QTimer* tmrRaiseChangeEvent_ = nullptr;
    lh::db::Connection* db_ = nullptr;
    QString value_;
    QVariant captionBackcolor_ = 0;
    int defaultDistrict_ = 0;
    bool readOnly_ = false;
    bool setting_ = false;
    bool reformatting_ = false;
    bool propertiesChanged_ = false;
};
