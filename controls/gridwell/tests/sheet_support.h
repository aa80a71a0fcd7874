#pragma once
// Shared pieces of the property-sheet tests: a shown sheet of a known size
// and a look at the error reports and message boxes it raised.

#include "controls/gridwell/kopropertycontrol.h"
#include "platform/ui/twips.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <memory>

namespace sheettest {

// A sheet 4335 twips wide (289 px), shown in a window; scroll bar 255 twips.
struct Sheet {
    lh::test::ScratchSettings settings;
    lh::test::ScriptedPrompter prompter;
    QWidget window;
    koPropertyControl* sheet = nullptr;

    explicit Sheet(int heightTwips = 3000, int widthTwips = 4335)
    {
        window.resize(400, 400);
        sheet = new koPropertyControl(&window);
        sheet->resize(lh::twipsToPixels(widthTwips), lh::twipsToPixels(heightTwips));
        window.show();
        QCoreApplication::processEvents();
    }

    // Error reports whose location text is `where`.
    int reports(const QString& where) const
    {
        int n = 0;
        for (const auto& a : prompter.asked)
            if (a.kind == QLatin1String("msgbox") && a.text.contains(QLatin1String("Location:\t\t") + where))
                ++n;
        return n;
    }

    QStringList boxes() const { return prompter.messages(); }

    template <class W = QWidget>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace sheettest
