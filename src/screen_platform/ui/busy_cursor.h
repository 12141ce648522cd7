#pragma once
// The hourglass while an operation writes or compares many rows: set on
// construction, the normal pointer back on destruction, also when the
// operation leaves by an exception or an early return.
#include <QApplication>
#include <QCursor>

namespace quilbo::ui {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Gives the normal pointer back before the end of the scope (for example
  // before a closing message box).
  void restore() {
    if (active_) {
      QApplication::restoreOverrideCursor();
      active_ = false;
    }
  }

 private:
  bool active_ = true;
};

}  // namespace quilbo::ui
