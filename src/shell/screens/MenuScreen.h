#pragma once
// The common frame of the three sub-menus of the main window: the product
// banner, the heading with the menu's title, a grid of menu buttons, the
// read-me label lblReadMe and the back button cmdBack "返回主界面(X)".
//
// - The caption is built at load: set name, " — ", period label, " — ",
//   the menu's title. A hidden menu keeps it; screens that change the set
//   name or the period label while the menu is hidden rewrite it (refreshCaption).
// - Only the key X with no Shift, Ctrl or Alt is the menu's own: it acts as
//   cmdBack. Every other key is left to the focused button.
// - A menu button shows its screen modeless and then hides the menu (or
//   disables it, for the dialogs); the screen brings the menu back when it
//   unloads. Closing the menu, by cmdBack or its close box, shows the main
//   window, whoever made the menu visible.
#include <QString>

#include "screen_platform/ui/screen.h"
#include "screen_links/screen_links.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace quilbo::shell {

class MenuScreen : public ui::Screen {
  Q_OBJECT
 public:
  QLabel* lblReadMe;
  QPushButton* cmdBack;

 protected:
  MenuScreen(const QString& objectName, const QString& title);

  // A menu button with its caption and tooltip, placed in the button grid.
  QPushButton* addMenuButton(const char* name, const QString& caption, const QString& tooltip, int row,
                             int column, int columnSpan = 1);
  // Opens a screen linked by name from this menu (see screen_links.h).
  QWidget* openLinked(const QString& name, ui::OpenerMode mode = ui::OpenerMode::Hide,
                      const ScreenChoices& choices = {});

  // The read-me text set at load, lines joined by CR LF.
  virtual QString readMeText() const = 0;

  bool loadScreen() override;
  void restoreOpener() override;

 private:
  QGridLayout* buttons_;
};

}  // namespace quilbo::shell
