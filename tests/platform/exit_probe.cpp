// Ends as the program ends: the application object goes first, the run-wide
// connection (closed before) last, among the process's static objects.
#include <QApplication>

#include "fixtures/test_database.h"

int main(int argc, char** argv) {
  // The program reaches the connection before anything else of QtSql.
  (void)quilbo::db::DbConnection();
  auto* database = new quilbo::testing::TestDatabase();  // its folder is left behind on purpose
  {
    QApplication app(argc, argv);
    database->connection().exec("SELECT 1");
    quilbo::db::DbConnection().close();
  }
  return 0;
}
