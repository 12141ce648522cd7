#pragma once
// How the logic fails: it shows no box and takes no widget. An operation
// returns a Result; a failed one carries the boxes its screen shows
// (ui::ShowResult), in the order they are shown: the standard error box of
// the step that failed first, then those of the procedures it failed inside.
// A successful one may carry boxes too: those of a routine that failed and
// let the work go on.
#include <QString>
#include <vector>

#include "platform/db/db_error.h"

namespace quilbo {

// The error number of a failure that is the program's own, not the
// database's (a refused file, a value out of range).
inline constexpr int kOwnError = -1;

// One box of a failed operation.
struct Report {
  enum class Kind {
    StandardError,  // "number\ntext(procedure)"
    Message,        // the text alone, no icon
  };
  Kind kind = Kind::StandardError;
  int number = 0;
  QString text;
  QString procedure;
  // A box of a routine of a lower library that a procedure passes on before
  // its own: the box the procedure adds names its own failure, not this one.
  bool passedOn = false;

  bool operator==(const Report&) const = default;
};

class [[nodiscard]] Result {
 public:
  // Success.
  Result() = default;
  // A failure without a box of its own: the user declined a question, or a
  // callback of the screen has shown its boxes already.
  static Result failed();
  // A failure shown as the standard error box naming procedure.
  static Result error(int number, const QString& text, const QString& procedure);
  static Result error(const db::DbError& e, const QString& procedure);
  // A failure because another program holds the database file: the screen
  // asks to try again (ui::AskRetryWhileDatabaseInUse) and shows no box.
  static Result databaseInUse();


  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  bool isDatabaseInUse() const { return inUse_; }
  const std::vector<Report>& reports() const { return reports_; }

  // Marks the result failed and adds a box after those it holds.
  Result& addError(int number, const QString& text, const QString& procedure);
  Result& addError(const db::DbError& e, const QString& procedure) {
    return addError(e.number(), e.text(), procedure);
  }
  Result& addMessage(const QString& text);
  // Adds the boxes of other after those held; a failed other fails this
  // one too.
  Result& add(const Result& other);
  // Adds the boxes of other and leaves this result's success as it is: a
  // routine that reported its failure and let the work go on with a value
  // of its own (the boxes are shown, the work succeeds).
  Result& addGoingOn(const Result& other);
  // Marks every box held as passed on from a lower library's routine.
  Result& markPassedOn();

 private:
  bool ok_ = true;
  bool inUse_ = false;
  std::vector<Report> reports_;
};

inline Result Result::failed() {
  Result r;
  r.ok_ = false;
  return r;
}

inline Result Result::databaseInUse() {
  Result r;
  r.ok_ = false;
  r.inUse_ = true;
  return r;
}

inline Result Result::error(int number, const QString& text, const QString& procedure) {
  Result r;
  r.addError(number, text, procedure);
  return r;
}

inline Result Result::error(const db::DbError& e, const QString& procedure) {
  return error(e.number(), e.text(), procedure);
}

inline Result& Result::addError(int number, const QString& text, const QString& procedure) {
  ok_ = false;
  reports_.push_back({Report::Kind::StandardError, number, text, procedure, false});
  return *this;
}

inline Result& Result::addMessage(const QString& text) {
  ok_ = false;
  reports_.push_back({Report::Kind::Message, 0, text, QString(), false});
  return *this;
}

inline Result& Result::add(const Result& other) {
  if (!other.ok_) ok_ = false;
  if (other.inUse_) inUse_ = true;
  reports_.insert(reports_.end(), other.reports_.begin(), other.reports_.end());
  return *this;
}

inline Result& Result::addGoingOn(const Result& other) {
  reports_.insert(reports_.end(), other.reports_.begin(), other.reports_.end());
  return *this;
}

inline Result& Result::markPassedOn() {
  for (Report& r : reports_) r.passedOn = true;
  return *this;
}

}  // namespace quilbo
