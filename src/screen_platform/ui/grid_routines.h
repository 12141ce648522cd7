#pragma once
// Routines the screens share on their grids and input controls.
#include <QWidget>

#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::ui {

// Clears the texts of a block of cells; kinds, list items and locks stay.
void ClearGridBlock(SheetGrid& grid, int row, int row2, int col, int col2);

// Asks "可以删除被选择的行吗？" (Yes/No, Yes the default). On Yes the row goes:
// the rows below move up whole (texts with their kinds, list items, locks and
// colours) and a blank row with the formats of the last row takes the last
// place, so the row count stays; `row` becomes the active row. Any other
// answer changes nothing. Returns the answer.
Answer DeleteGridRow(SheetGrid& grid, int row);

// Resets every input control of a screen by its kind: a text box becomes
// empty, a number box 0, a date box holds no date, and a combo box shows its
// first entry when that entry is not blank. Cell editors of grids and other
// controls are left alone.
void ClearInputControls(QWidget& form);

}  // namespace quilbo::ui
