#pragma once
// The desktop's mail hand-off: a new message with recipients, subject, body
// and attachments, opened in the user's mail program for the clerk to send.
// The hand-off is xdg-email, started with an argument list (never a shell)
// through a launcher that tests replace.

#include <QString>
#include <QStringList>

namespace lh::mail {

// Runs one of the desktop's hand-off helpers (xdg-email, xdg-open) with an
// argument list (no shell) and waits up to `waitMs` for its answer. Raises
// lh::Error 429 when it cannot be started or ends with a failure (on this
// desktop no program takes the message or the address). A helper still
// running after the wait has handed over (the program it started stays
// open) and is left to finish on its own.
void startDesktopHelper(const QString& program, const QStringList& arguments, int waitMs = 5000);

// Starts the mail hand-off. Raises lh::Error when no mail program could be
// started. The real one runs startDesktopHelper.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual void start(const QString& program, const QStringList& arguments) = 0;
};

Launcher& launcher();
// Installs a launcher (not owned); nullptr goes back to the real one.
void setLauncher(Launcher* l);

// A new mail message, as the mail client's automation offered it.
class MailItem {
public:
    QString To, CC, BCC; // addresses separated by ";"
    QString Subject;
    QString Body;
    QString HTMLBody; // the hand-off carries plain text only: used as the body when Body is empty
    QStringList Attachments;

    void addAttachment(const QString& path) { Attachments << path; }
    // Opens the message in the mail program.
    void Display();

    // The xdg-email arguments for this message.
    QStringList arguments() const;
};

} // namespace lh::mail
