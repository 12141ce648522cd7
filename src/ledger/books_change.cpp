#include "ledger/books_change.h"

#include "ledger/books_record.h"
#include "platform/core/run_state.h"

namespace quilbo::ledger {

namespace {

// The one step after a commit that was tried: the run state follows what is
// stored now, and the change is announced once. Never inside a transaction:
// the screens would show what a rollback can still take back. A failed read
// comes back as its Result (procedure names the caller), the change
// announced all the same; the loaded year then becomes yearLoaded when the
// committed work settled it, else it stays.
Result BooksRecordCommitted(const QString& procedure, std::optional<bool> yearLoaded) {
  Result result;
  try {
    TakeRunStateFromBooks();
  } catch (const Failure& e) {
    if (yearLoaded) Run().NowYearLoaded = *yearLoaded;
    result = Result::error(e, procedure);
  }
  emit BooksRecordEvents::instance().changed();
  return result;
}

}  // namespace

BooksChange::BooksChange(const QString& cid, const QString& procedure, BooksChangeOptions options)
    : cid_(cid), procedure_(procedure), options_(options) {
  tx_.emplace(db::DbConnection());
}

BooksChange::~BooksChange() { static_cast<void>(end()); }

void BooksChange::commit() {
  tried_ = true;
  tx_->commit();
  committed_ = true;
}

Result BooksChange::end() {
  if (ended_) return Result();
  ended_ = true;
  // Rolled back unless committed, before anything is read or announced.
  tx_.reset();
  if (!tried_) return Result();
  return BooksRecordCommitted(procedure_, committed_ ? options_.yearLoaded : std::nullopt);
}

Result ChangeBooks(const QString& cid, const QString& procedure, const BooksChangeOptions& options,
                   const std::function<Result(BooksChange&)>& body) {
  std::optional<BooksChange> change;
  try {
    change.emplace(cid, procedure, options);
    if (Result done = body(*change); !done) return done;
    change->commit();
  } catch (const Failure& e) {
    // Rolled back (or the commit tried) and announced first; a failed read
    // back adds nothing to the commit's own box.
    if (change) static_cast<void>(change->end());
    return Result::error(e, procedure);
  }
  return change->end();
}

}  // namespace quilbo::ledger
