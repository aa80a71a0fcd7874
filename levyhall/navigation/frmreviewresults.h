#pragma once
// frmReviewResults: a block of result text shown to the clerk in a
// scrollable box with a fixed-width font, under a caption and above a
// one-line status.
//
//   frmReviewResults& f = ReviewResults();   // or an instance of one's own
//   f.setResults(report);
//   f.setTitle("Import Results");
//   f.setStatus("12 rows read");
//   f.Display();                           // modal; returns once hidden
//
// The window stays loaded after it hides and keeps its text, caption and
// status until they are set again. The box is not read-only, but nothing
// reads it back: the next Display shows the stored results text again.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QStatusBar;

class frmReviewResults : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Results READ getResults WRITE setResults)
    Q_PROPERTY(QString Title READ windowTitle WRITE setTitle)
    Q_PROPERTY(QString Status READ getStatus WRITE setStatus)
public:
    explicit frmReviewResults(QWidget* parent = nullptr);
    ~frmReviewResults() override;

    // Stores the text; nothing is shown until Display.
    void setResults(const QString& text) { results_ = text; }
    QString getResults() const { return results_; }
    QString getStatus() const;
    // The caption, set at once.
    void setTitle(const QString& title);
    // Panel 1 of the status bar, set at once.
    void setStatus(const QString& status);

    // Puts the stored text into the box, centres the window on the screen
    // and shows it modally; returns when the window is hidden or closed.
    void Display();

    QPlainTextEdit* Text1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    QString results_;
};

// The program's one instance, created on first use.
frmReviewResults& ReviewResults();
