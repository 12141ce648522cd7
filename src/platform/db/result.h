#pragma once
// How the logic fails: it shows no box and takes no widget. An operation
// returns a Result; a failed one carries the boxes its screen shows
// (ui::ShowResult), in the order they are shown: the standard error box of
// the step that failed first, then those of the procedures it failed inside.
// A successful one may carry boxes too: those of a routine that failed and
// let the work go on.
//
// Inside an operation, a step that cannot go on throws a Failure, the one
// exception of the logic (the database layer's DbError is one too); the
// operation catches it and returns its Result (Result::error).
#include <QString>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace quilbo {

// The error number of a failure that is the program's own, not the
// database's (a refused file, a value out of range).
inline constexpr int kOwnError = -1;

// One box of a failed operation.
struct Report {
  enum class Kind {
    StandardError,  // "number\ntext(procedure)"
    Message,        // the text alone, no icon
    Refusal,        // a notice with its title and the exclamation icon: the
                    // work was refused before anything changed
    Information,    // a notice with the information icon, titled "Quilbo":
                    // the work found nothing to do and changed nothing
  };
  Kind kind = Kind::StandardError;
  int number = 0;
  QString text;
  QString procedure;
  // A box of a routine of a lower library that a procedure passes on before
  // its own: the box the procedure adds names its own failure, not this one.
  bool passedOn = false;
  // A refusal's box title ("Quilbo" unless the refusal names another).
  QString title{};

  bool operator==(const Report&) const = default;
};

class Failure;

class [[nodiscard]] Result {
 public:
  // Success.
  Result() = default;
  // A failure without a box of its own: a callback of the screen has shown
  // its boxes already, or the step's caller tells what it means. A declined
  // question is cancelled(), never this.
  static Result failed();
  // A failure shown as the standard error box naming procedure.
  static Result error(int number, const QString& text, const QString& procedure);
  // The Result of a caught failure: its box names the procedure the failure
  // arose in, or procedure when it names none. The database's own failures
  // are told here, once for every operation: the file held by another
  // program (at a read as much as at a write) is databaseInUse(); a file
  // that cannot be written, a full disk or an I/O error on it is said in
  // words that name the file, the cause and what to do
  // (db::DatabaseFileProblem).
  static Result error(const Failure& e, const QString& procedure);
  // A failure because another program holds the database file: the screen
  // asks to try again (ui::RetryQuestion) and shows no box.
  static Result databaseInUse();
  // The work was refused before anything changed: one notice box with its
  // title (the program's name, or another the refusal names).
  static Result refused(const QString& text, const QString& title = QStringLiteral("Quilbo"));
  // The work found nothing to do and changed nothing: one notice box with
  // the information icon.
  static Result nothingToDo(const QString& text);
  // The user answered No to a question the work asked: nothing changed and
  // no box is shown.
  static Result cancelled();

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  bool isDatabaseInUse() const { return inUse_; }
  bool isCancelled() const { return cancelled_; }
  // True when the work was refused before anything changed: its first box
  // is a refusal.
  bool isRefused() const { return !ok_ && !reports_.empty() && reports_.front().kind == Report::Kind::Refusal; }
  // The first refusal's text, or empty.
  QString refusal() const;
  const std::vector<Report>& reports() const { return reports_; }

  // Marks the result failed and adds a box after those it holds.
  Result& addError(int number, const QString& text, const QString& procedure);
  Result& addError(const Failure& e, const QString& procedure) { return add(error(e, procedure)); }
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
  bool cancelled_ = false;
  std::vector<Report> reports_;
};

inline Result Result::refused(const QString& text, const QString& title) {
  Result r;
  r.ok_ = false;
  Report box;
  box.kind = Report::Kind::Refusal;
  box.text = text;
  box.title = title;
  r.reports_.push_back(std::move(box));
  return r;
}

inline Result Result::nothingToDo(const QString& text) {
  Result r;
  r.ok_ = false;
  Report box;
  box.kind = Report::Kind::Information;
  box.text = text;
  r.reports_.push_back(std::move(box));
  return r;
}

inline Result Result::cancelled() {
  Result r;
  r.ok_ = false;
  r.cancelled_ = true;
  return r;
}

inline QString Result::refusal() const {
  for (const Report& r : reports_)
    if (r.kind == Report::Kind::Refusal) return r.text;
  return QString();
}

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
  if (other.cancelled_) cancelled_ = true;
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

// The one exception of the logic. A failure carries what its standard error
// box shows, number and text, and where it arose: the procedure the box
// names, or none, and then the procedure that catches it names itself (the
// database's own failures name none). Two more forms carry a failure whose
// boxes are settled already: one that a routine has reported in a Result,
// and the database file held by another program (the screen asks to try
// again).
class Failure : public std::runtime_error {
 public:
  Failure(int number, const QString& text, const QString& where = QString())
      : std::runtime_error(text.toStdString()), number_(number), text_(text), where_(where) {}
  // A failure a routine has reported: result failed and holds its boxes.
  static Failure reported(Result result) {
    Failure f(0, QString());
    f.kind_ = Kind::Reported;
    f.reported_ = std::move(result);
    return f;
  }
  static Failure databaseInUse() {
    Failure f(0, QString());
    f.kind_ = Kind::InUse;
    return f;
  }

  int number() const { return number_; }
  const QString& text() const { return text_; }
  const QString& where() const { return where_; }
  // The same failure, arising in where unless it names a place already.
  Failure arisingIn(const QString& where) const {
    Failure f = *this;
    if (f.where_.isEmpty()) f.where_ = where;
    return f;
  }
  bool isReported() const { return kind_ == Kind::Reported; }
  bool isDatabaseInUse() const { return kind_ == Kind::InUse; }

  // What the database says of a failure of its own (false for any other).
  // True when it refused a row because an enforced key already holds it;
  // insert-then-update writers rely on telling this apart.
  bool isDuplicateKey() const { return duplicateKey_; }
  // SQLite's primary result code of the database's own failure: the
  // driver's native number, whose low byte it is when the number is an
  // extended code (SQLITE_BUSY_SNAPSHOT is 517, SQLITE_IOERR_FSYNC 1034);
  // 0 for any other failure.
  int sqliteCode() const { return fromDatabase_ && number_ > 0 ? (number_ & 0xff) : 0; }
  // True when SQLite gave up because another program holds the database
  // file (or a table of it) locked: SQLITE_BUSY or SQLITE_LOCKED, at a read
  // as much as at a write.
  bool isBusy() const { return sqliteCode() == kSqliteBusy || sqliteCode() == kSqliteLocked; }
  // True when SQLite refused to write because the database file, or the
  // folder it keeps its journal in, cannot be written (SQLITE_READONLY, or
  // its text raised by a trigger in its place).
  bool isReadOnly() const {
    return sqliteCode() == kSqliteReadOnly || (fromDatabase_ && text_.contains(QStringLiteral("readonly database")));
  }
  // True when SQLite could not write because the disk (or the user's quota)
  // is full (SQLITE_FULL, or its text raised by a trigger in its place).
  bool isDiskFull() const {
    return sqliteCode() == kSqliteFull || (fromDatabase_ && text_.contains(QStringLiteral("database or disk is full")));
  }
  // True when the system failed a read or write of the database file or its
  // journal (SQLITE_IOERR): a file that became unwritable under an open
  // connection (its medium remounted read-only, the file made immutable)
  // reports this, not read-only.
  bool isIoError() const { return sqliteCode() == kSqliteIoError; }
  // True when SQLite could not open a file it needs (SQLITE_CANTOPEN): after
  // the connection is open, the journal it creates beside the database file.
  bool isCantOpen() const { return sqliteCode() == kSqliteCantOpen; }
  // True for every trouble of the database file itself rather than of the
  // statement: held by another program, unwritable, disk full, I/O error,
  // a journal that cannot be created. No row is refused for such a trouble;
  // the work stops.
  bool isDatabaseFileTrouble() const {
    return isBusy() || isReadOnly() || isDiskFull() || isIoError() || isCantOpen();
  }
  // The database file the failing connection works on (empty for a failure
  // that is not the database's, or one made without a connection).
  const QString& databasePath() const { return databasePath_; }
  // True when the failure was the COMMIT's own: an I/O error there may come
  // after the transaction took effect, so its outcome is not known.
  bool atCommit() const { return atCommit_; }

 protected:
  // The database's own failure (Failure), on the file at databasePath.
  Failure(int number, const QString& text, bool duplicateKey, bool fromDatabase, const QString& databasePath)
      : Failure(number, text) {
    duplicateKey_ = duplicateKey;
    fromDatabase_ = fromDatabase;
    databasePath_ = databasePath;
  }

 private:
  enum class Kind { Error, Reported, InUse };
  Kind kind_ = Kind::Error;
  int number_;
  QString text_;
  QString where_;
  static constexpr int kSqliteBusy = 5;
  static constexpr int kSqliteLocked = 6;
  static constexpr int kSqliteReadOnly = 8;
  static constexpr int kSqliteIoError = 10;
  static constexpr int kSqliteFull = 13;
  static constexpr int kSqliteCantOpen = 14;

  bool duplicateKey_ = false;
  bool fromDatabase_ = false;
  QString databasePath_;
  Result reported_;

 protected:
  bool atCommit_ = false;

 private:

  friend class Result;
};

namespace db {
// "number\ntext(procedure)" — the body of the standard error box.
QString StandardErrorText(int number, const QString& text, const QString& procedure);
}  // namespace db

// Runs step, a piece of the logic that throws Failure when it cannot go on,
// and returns its Result: success (or the one step returns), or the caught failure's
// (Result::error, naming procedure unless the failure names its own). The
// form every Result function a screen calls is written in.
template <class Step>
Result ResultOf(const QString& procedure, Step&& step) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
      step();
      return Result();
    } else {
      return step();
    }
  } catch (const Failure& e) {
    return Result::error(e, procedure);
  }
}

// Runs attempt until its result is other than the database file held by
// another program, asking retry() each time it is: the last attempt's
// result, or the user's cancel when retry() declines.
Result RetriedWhileInUse(const std::function<Result()>& attempt, const std::function<bool()>& retry);

}  // namespace quilbo
