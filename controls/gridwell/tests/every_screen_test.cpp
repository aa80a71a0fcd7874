// The property sheet's windows as the clerk reaches them: the memo window
// from a memo row's button, and the font chooser from the memo window's
// Font command. Tab walks their controls in reading order, every text fits
// its room, and they open within a 1024 x 768 monitor's available area
// (testsupport/screencheck.h).

#include "controls/gridwell/editors/komemofield.h"
#include "controls/gridwell/frmmemo.h"
#include "testsupport/scratch.h"
#include "testsupport/screencheck.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

using lh::test::WindowCheck;

class SheetWindows : public lh::test::EveryScreen {
public:
    lh::test::ScratchSettings settings;
};

SheetWindows& sheet() { return lh::test::EveryScreen::Current<SheetWindows>(); }

const lh::test::ScreenCase kCases[] = {
    {"frmMemo",
     [](const WindowCheck& check) {
         QWidget host;
         auto* row = new koMemoField(&host);
         row->Move(0, 0, 3255, 300);
         row->setFieldName(QStringLiteral("Notes"));
         row->setValue(QStringLiteral("Paid in two parts\r\nsee file"));
         host.resize(300, 60);
         sheet().showActivated(&host);
         sheet().checkDialog(check, [&] { QTest::mouseClick(row->browseButton(), Qt::LeftButton); });
     }},
    {"frmMemo_ChooseFont",
     [](const WindowCheck& check) {
         frmMemo memo;
         memo.setTitle(QStringLiteral("Field: Notes"));
         sheet().showActivated(&memo);
         sheet().checkDialog(check, [&] { memo.mnuFont_Click(); });
         memo.close();
     }},
};

LH_EVERY_SCREEN_TESTS(SheetWindows, kCases);

} // namespace
