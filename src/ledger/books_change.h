#pragma once
// One change of the books: the transaction of an operation that changes the
// books record, the set worked on or the year loaded, and the one step that
// follows it. Every such operation runs through it, so that none forgets
// what must follow a commit, or does it twice:
//
//   ledger::BooksChange change(cid, procedure);   // opens the transaction
//   ...work on the set cid...                     // throws Failure
//   change.commit();
//   return change.end();                          // run state taken, announced
//
// Once a commit has been tried (done, or failed: a commit can fail after it
// took effect, which only the file can tell), its end takes the run state
// from what is stored, the current set included (TakeRunStateFromBooks),
// and raises BooksRecordEvents::changed once, outside the transaction. A
// change rolled back before its commit was tried announces nothing and
// leaves the run state as it was: the work is told its set and writes
// nothing to the run state itself, so there is nothing to put back.
#include <QString>
#include <functional>
#include <optional>

#include "platform/db/connection.h"
#include "platform/db/result.h"

namespace quilbo::ledger {

struct BooksChangeOptions {
  // The year the committed work leaves loaded (the switch to the previous
  // year, the return), taken when the stored switch cannot be read back
  // after a commit that succeeded; after one that failed, or without it,
  // the loaded year stays as it was: a
  // previous year taken for the current one could be closed again and
  // backed up over the current year's copy.
  std::optional<bool> yearLoaded;
};

class BooksChange {
 public:
  // Opens the transaction of the change of set cid (the set the work is
  // for; kNoSet when none is); procedure names the caller in the box of a
  // failed read after the commit. Throws Failure.
  BooksChange(const QString& cid, const QString& procedure, BooksChangeOptions options = {});
  // Ends the change when end() has not (a failure thrown through it): the
  // after-step's own failure is then dropped for the one thrown.
  ~BooksChange();
  BooksChange(const BooksChange&) = delete;
  BooksChange& operator=(const BooksChange&) = delete;

  // The set the change is for.
  const QString& cid() const { return cid_; }

  // Commits the transaction; from here on the change counts as tried,
  // whatever the commit says. Throws Failure.
  void commit();

  // True once commit() was called, whatever it said.
  bool tried() const { return tried_; }

  // Closes the transaction (rolling back what is not committed) before the
  // end: work the end must see, done outside the transaction (a copy read
  // again after a commit that failed), runs in between.
  void closeTransaction() { tx_.reset(); }

  // Rolls back what is not committed; after a commit that was tried, the
  // run state follows what is stored and the change is announced, once.
  // Returns the failure to read the stored state back (its box naming the
  // procedure), else success. Only the first call does anything.
  Result end();

 private:
  QString cid_;
  QString procedure_;
  BooksChangeOptions options_;
  std::optional<db::Transaction> tx_;
  bool tried_ = false;
  bool committed_ = false;
  bool ended_ = false;
};

// The common form: body runs in one change of set cid; a failed Result it
// returns rolls the change back and is returned as it is, a Failure it
// throws is returned as its standard error box naming procedure (the file's
// own troubles as Result::error says them). After a commit that was tried
// the run state follows the books and the change is announced; a failure
// to read them back is added to a successful change (its box, the change
// failed) and dropped after a failed commit, whose own box says it all.
Result ChangeBooks(const QString& cid, const QString& procedure, const BooksChangeOptions& options,
                   const std::function<Result(BooksChange&)>& body);

}  // namespace quilbo::ledger
