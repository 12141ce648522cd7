#pragma once
// Failures of the database layer carry the driver's error number and text,
// the two things the standard error box shows.
#include <QString>
#include <functional>
#include <stdexcept>

namespace quilbo::db {

class DbError : public std::runtime_error {
 public:
  DbError(int number, QString text, bool duplicateKey = false)
      : std::runtime_error(text.toStdString()), number_(number), text_(std::move(text)), duplicateKey_(duplicateKey) {}
  int number() const { return number_; }
  const QString& text() const { return text_; }
  // True when the database refused a row because an enforced key already
  // holds it; insert-then-update writers rely on telling this apart.
  bool isDuplicateKey() const { return duplicateKey_; }
  // True when SQLite gave up because another program holds the database
  // file (or a table of it) locked.
  bool isBusy() const {
    return text_.contains(QStringLiteral("database is locked")) || text_.contains(QStringLiteral("database table is locked"));
  }
  // True when SQLite refused to write because the database file, or the
  // folder it keeps its journal in, cannot be written.
  bool isReadOnly() const { return text_.contains(QStringLiteral("readonly database")); }

 private:
  int number_;
  QString text_;
  bool duplicateKey_;
};

// "number\ntext(procedure)" — the body of the standard error box.
QString StandardErrorText(int number, const QString& text, const QString& procedure);

}  // namespace quilbo::db
