#include "shell/screens/shell_links.h"

#include "shell/screens/InOutMenu.h"
#include "shell/screens/MainMenu.h"
#include "shell/screens/Manyual.h"
#include "screen_links/screen_links.h"

namespace quilbo::shell {

void LinkShellScreens() {
  // The main window is never opened a second time: it is only shown again.
  LinkScreen(screens::MainMenu, [](QWidget*, ui::OpenerMode) -> QWidget* {
    ShowMainMenu();
    return ui::Screen::find<MainMenu>();
  });
  LinkScreen(screens::InOutMenu, [](QWidget*, ui::OpenerMode) -> QWidget* { return ShowInOutMenu(); });
  LinkScreen<Manyual>(screens::Manyual);
}

}  // namespace quilbo::shell
