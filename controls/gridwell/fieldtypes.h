#pragma once
// The types of a property sheet's rows (Field::FieldType), as definition
// text and the editors know them.

enum lFieldTypes : int {
    ftNone = 0,
    ftText = 1,
    ftNumeric = 2,
    ftCheckBox = 3,
    ftCombo = 4,
    ftDate = 5,
    ftSlider = 6,
    ftFileSelector = 7,
    ftFolderSelector = 8,
    ftMemo = 9,
};
