#include "platform/db/result.h"

#include "platform/db/file_problem.h"

namespace quilbo {

Result Result::error(const Failure& e, const QString& procedure) {
  switch (e.kind_) {
    case Failure::Kind::Reported:
      return e.reported_;
    case Failure::Kind::InUse:
      return databaseInUse();
    case Failure::Kind::Error:
      break;
  }
  const QString where = e.where_.isEmpty() ? procedure : e.where_;
  // Decided by SQLite's code, not the driver's text: a statement of any
  // kind that met the file locked is the question to try again.
  if (e.isBusy()) return databaseInUse();
  if (const std::optional<Failure> named = db::DatabaseFileProblem(e)) return error(named->number_, named->text_, where);
  return error(e.number_, e.text_, where);
}

Result RetriedWhileInUse(const std::function<Result()>& attempt, const std::function<bool()>& retry) {
  for (;;) {
    Result r = attempt();
    if (!r.isDatabaseInUse()) return r;
    if (!retry()) return Result::cancelled();
  }
}

}  // namespace quilbo
