// The desktop's boxes as the screens ask their questions, with the longest
// titles they give them: Tab walks the controls in reading order and every
// text fits its room, the title too (testsupport/screencheck.h).

#include "platform/ui/prompter.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lh::test::WindowCheck;

class DesktopBoxes : public lh::test::EveryScreen {
protected:
    void SetUp() override
    {
        lh::test::EveryScreen::SetUp();
        lh::setPrompter(nullptr); // the desktop's own boxes
    }
};

auto inputBox(const char* prompt, const char* title, const char* text)
{
    return [=](const WindowCheck& check) {
        lh::test::EveryScreen::Current<DesktopBoxes>().checkDialog(check, [=] {
            lh::prompter().inputBox(QString::fromLatin1(prompt), QString::fromLatin1(title), QString::fromLatin1(text));
        });
    };
}

auto messageBox(const char* text, int style, const char* title)
{
    return [=](const WindowCheck& check) {
        lh::test::EveryScreen::Current<DesktopBoxes>().checkDialog(
            check, [=] { lh::MsgBox(QString::fromLatin1(text), style, QString::fromLatin1(title)); });
    };
}

auto waitBox(const char* text, const char* title)
{
    return [=](const WindowCheck& check) {
        lh::test::EveryScreen::Current<DesktopBoxes>().checkDialog(check, [=] {
            lh::prompter().waitBox({QString::fromLatin1(text), QString::fromLatin1(title), 50, 3600000}, [] { return false; });
        });
    };
}

// A refusal that lists what a clerk typed over a long box of notes: sixty
// lines, each as long as a line of notes runs.
const std::string& longRefusal()
{
    static const std::string text = [] {
        std::string t = "This parcel was changed at another workstation since it was shown.\r\n\r\nNothing was saved.\r\n\r\n"
                        "What you typed where the stored value shows now:\r\nNotes: ";
        for (int i = 1; i <= 60; ++i)
            t += "Called the owner about the second half, promised by the end of the month " + std::to_string(i) + "\r\n    ";
        return t;
    }();
    return text;
}

// The posting screen's receipt number in use, the bill printing's copies, a
// refusal with a long title and a short text, one with a text taller than
// the screen, the wait at a locked file.
const lh::test::ScreenCase kCases[] = {
    {"InputBox_ReceiptNumberInUse", inputBox("Enter Alternate Receipt Number", "Receipt # 1234567 Already Used", "1234568")},
    {"InputBox_CopyCount", inputBox("Copy Count?", "Print County & Township Bills", "1")},
    {"MessageBox_LongTitle", messageBox("Sorry, but only user entered Owner information can be edited.", lh::vbCritical,
                                        "Can't Edit Imported Owner Information")},
    {"MessageBox_Question", messageBox("Are you sure?", lh::vbYesNoCancel | lh::vbQuestion, "Delete ALL Parcels From Database")},
    {"MessageBox_LongRefusal", messageBox(longRefusal().c_str(), lh::vbExclamation, "Parcels")},
    {"Wait_LockedFile", waitBox("Another workstation is writing to the database file just now (it may be posting a payment, "
                                "printing a remittance or making a backup).\r\rWaiting for it to finish, to go on with saving the "
                                "deposit's changes...\r\rCancel leaves everything as it was.",
                                "Database File in Use")},
};

LH_EVERY_SCREEN_TESTS(DesktopBoxes, kCases);

} // namespace
