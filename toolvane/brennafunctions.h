#pragma once
// BrennaFunctions: the utility object every program and control library of
// the system creates for itself. Its members come in groups, one header
// each (bf_*.h); this class gathers them.

#include "toolvane/bf_core.h"
#include "toolvane/bf_dates.h"
#include "toolvane/bf_dialogs.h"
#include "toolvane/bf_files.h"
#include "toolvane/bf_forms.h"
#include "toolvane/bf_html.h"
#include "toolvane/bf_lookups.h"
#include "toolvane/bf_numbers.h"
#include "toolvane/bf_text.h"

class BrennaFunctions : public tv::BfDates,
                        public tv::BfNumbers,
                        public tv::BfText,
                        public tv::BfFiles,
                        public tv::BfForms,
                        public tv::BfHtml,
                        public tv::BfLookups,
                        public tv::BfDialogs {
public:
    BrennaFunctions();
    ~BrennaFunctions() override;
};
