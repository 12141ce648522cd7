#pragma once
// Failures of the database layer carry the driver's error number and text,
// the two things the standard error box shows.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::db {

class DbError : public Failure {
 public:
  DbError(int number, const QString& text, bool duplicateKey = false)
      : Failure(number, text, duplicateKey, /*fromDatabase=*/true) {}
};

}  // namespace quilbo::db
