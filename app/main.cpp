// Quilbo: the program starts in the main window's load and ends in its
// unload; closing other windows never ends it.
#include <QApplication>

#include "ledger/schema.h"
#include "link_screens.h"
#include "platform/db/connection.h"
#include "platform/report/report_definition.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/messages.h"
#include "shell/screens/MainMenu.h"

using namespace quilbo;

int main(int argc, char** argv) {
  // An exception that escapes an event handler is named in a box instead of
  // ending the program.
  ui::GuardedApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ui::LoadChineseQtTranslations();
  // Reports read only the tables of the schema registry.
  report::SetReportTables(schema::Find);

  LinkAllScreens();
  shell::MainMenu::Options options;
  LinkMainWindow(options);
  shell::MainMenu mainMenu(options);
  mainMenu.Form_Load();
  mainMenu.show();
  const int status = app.exec();
  // The main window's unload has closed the connection; make sure nothing of
  // QtSql is left for the process's own end.
  db::DbConnection().close();
  return status;
}
