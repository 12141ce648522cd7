#pragma once
// The help screen "帮助": one fixed picture explaining the day sheet, with
// the button cmdBack "返回上一页(X)" over its lower right corner. The day
// sheet's help button opens it and hides itself:
//   ui::Screen::open<shell::Manyual>(this);
// Closing it, by cmdBack, X or its close box, shows the day sheet again.
#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace quilbo::shell {

class Manyual : public ui::Screen {
  Q_OBJECT
 public:
  Manyual();

  QLabel* Image1;
  QPushButton* cmdBack;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quilbo::shell
