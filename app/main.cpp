// Quilbo: the program starts in the main window's load and ends in its
// unload; closing other windows never ends it.
#include <QApplication>
#include <cstdlib>

#include "link_check.h"
#include "link_screens.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/guarded_application.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/MainMenu.h"

using namespace quilbo;

int main(int argc, char** argv) {
  // An exception that escapes an event handler is named in a box instead of
  // ending the program.
  ui::GuardedApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ui::LoadChineseQtTranslations();

  LinkAllScreens();
  // A link left out of the build is the developer's fault, never the
  // user's: it is named on the error output and the program ends before any
  // window opens or the database is touched. No box (the tests that start
  // the program see the message at once instead of waiting on a window) and
  // no abort (nothing to dump; the status says it).
  if (const QStringList missing = MissingLinks(); !missing.isEmpty()) {
    qCritical("Quilbo cannot start, not linked: %s", qPrintable(missing.join(QStringLiteral(", "))));
    return EXIT_FAILURE;
  }
  shell::MainMenu mainMenu;
  mainMenu.Form_Load();
  mainMenu.show();
  const int status = app.exec();
  // The main window's unload has closed the connection; make sure nothing of
  // QtSql is left for the process's own end.
  db::DbConnection().close();
  return status;
}
