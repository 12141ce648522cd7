// Builds the shipped database file: make_database <output file> <data folder>
#include <QCoreApplication>
#include <cstdio>

#include "ledger/database_file.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The argument list includes the program name, so exactly two given arguments are needed; any
  // other count prints the usage and exits with 2.
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: make_database <output file> <data folder>\n");
    return 2;
  }
  try {
    quilbo::dbfile::BuildDatabaseFile(args[1], args[2]);
  } catch (const quilbo::Failure& e) {
    // A build Failure prints its text and number and exits with 1, apart from the usage exit 2.
    std::fprintf(stderr, "make_database: %s (%d)\n", qPrintable(e.text()), e.number());
    return 1;
  }
  return 0;
}
