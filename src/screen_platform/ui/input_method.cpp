#include "screen_platform/ui/input_method.h"

#include <QApplication>
#include <QInputMethod>
#include <QWidget>

#include "screen_platform/ui/sheet_grid.h"

namespace quilbo::ui {

namespace {
void Apply(QWidget* w, bool inputMethod) {
  constexpr Qt::InputMethodHints plain = Qt::ImhLatinOnly | Qt::ImhPreferLatin;
  w->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
  w->setInputMethodHints(inputMethod ? (w->inputMethodHints() & ~plain) : (w->inputMethodHints() | plain));
}
}  // namespace

void SwitchInputMethod(int mode) {
  if (mode != 0 && mode != 1) return;
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return;
  const bool inputMethod = mode == 0;
  Apply(focused, inputMethod);
  // Inside a grid (the grid itself or a cell editor): the grid keeps the
  // setting for the editors it opens later.
  for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget()) {
    if (auto* grid = qobject_cast<SheetGrid*>(w)) {
      Apply(grid, inputMethod);
      break;
    }
  }
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImEnabled | Qt::ImHints);
}

}  // namespace quilbo::ui
