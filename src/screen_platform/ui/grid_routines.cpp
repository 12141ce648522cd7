/*
 * Helpers that the screens share. One deletes a grid row after a Yes/No confirmation, keeping the
 * row count by adding a formatted blank row at the end. The other resets a form's own input
 * controls by their type, skipping any editor that lives inside a grid.
 */
#include "screen_platform/ui/grid_routines.h"

#include <QComboBox>

#include "screen_platform/ui/input_boxes.h"

namespace quilbo::ui {

void ClearGridBlock(SheetGrid& grid, int row, int row2, int col, int col2) { grid.clearBlock(row, row2, col, col2); }

Answer DeleteGridRow(SheetGrid& grid, int row) {
  const Answer answer =
      ShowMessageTitled(QStringLiteral("确认"), QStringLiteral("可以删除被选择的行吗？"), Icon::Exclamation, Buttons::YesNo, Answer::Yes);
  // Rows are numbered from 1 to maxRows(); after a Yes, a row outside that range returns Yes with
  // nothing changed.
  if (answer != Answer::Yes) return answer;
  const int last = grid.maxRows();
  if (row < 1 || row > last) return answer;
  const int col = grid.activeCol();
  const bool wasOn = grid.redraw();
  // Redraw is off across the insert and the remove so the grid repaints once, and is then restored
  // to its earlier state rather than forced on.
  grid.setRedraw(false);
  // The blank row that ends the grid keeps the formats the last place had.
  grid.insertRow(last + 1, last);
  grid.removeRow(row);
  grid.setRedraw(wasOn);
  grid.setActiveCell(row, col);
  return answer;
}

namespace {
// The walk stops at the form itself, so only a SheetGrid between the control and the form marks it
// as a cell editor.
bool InGrid(const QWidget* w, const QWidget* form) {
  for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
    if (qobject_cast<const SheetGrid*>(p)) return true;
  return false;
}
}  // namespace

void ClearInputControls(QWidget& form) {
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (InGrid(w, &form)) continue;
    if (auto* date = qobject_cast<DateBox*>(w)) {
      date->setNull();
    } else if (auto* number = qobject_cast<NumberBox*>(w)) {
      number->setValue(Money());
    } else if (auto* text = qobject_cast<ByteLimitedEdit*>(w)) {
      text->clear();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // A combo box with no entries, or with a blank first entry, keeps its current choice.
      if (combo->count() == 0 || combo->itemText(0).trimmed().isEmpty()) continue;
      combo->setCurrentIndex(0);
      // For an editable box the edit field is set as well, so it shows the entry that was chosen.
      if (combo->isEditable()) combo->setEditText(combo->itemText(0));
    }
  }
}

}  // namespace quilbo::ui
