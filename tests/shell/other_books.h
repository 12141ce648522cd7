#pragma once
// Another installation's books: a fresh database file of its own in
// otherFolder, its set named "别人的账簿" so that a test tells whose books
// a connection reached.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "fixtures/test_database.h"
#include "platform/db/connection.h"

namespace quilbo::testing {

// The path of the other books' file.
inline QString MakeOtherBooks(const QString& otherFolder) {
  const QString other = otherFolder + QStringLiteral("Ruzuzi.mdb");
  QDir().mkpath(otherFolder);
  CopyFreshDatabase(other);
  db::Connection side;
  side.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(other));
  side.exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '别人的账簿' WHERE CID = '01'"));
  return other;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace quilbo::testing
