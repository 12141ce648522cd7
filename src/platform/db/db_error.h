#pragma once
// Failures of the database layer carry the driver's error number and text,
// the two things the standard error box shows, and the database file of the
// connection that failed, so that a trouble of that file can be named.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::db {

class DbError : public Failure {
 public:
  DbError(int number, const QString& text, bool duplicateKey = false, const QString& databasePath = QString())
      : Failure(number, text, duplicateKey, /*fromDatabase=*/true, databasePath) {}
  // The same failure, met by the COMMIT (see Failure::atCommit).
  DbError asCommitFailure() const {
    DbError e = *this;
    e.atCommit_ = true;
    return e;
  }
};

}  // namespace quilbo::db
