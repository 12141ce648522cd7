// The run state after the operations that replace the books record: taken
// from what is stored and announced once, after the commit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <functional>
#include <vector>

#include "fixtures/journal_sync_fault.h"
#include "fixtures/result_texts.h"
#include "ledger/books_record.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/restore.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"
#include "shell/company_record.h"

namespace quilbo::testing {

namespace {

// The two operations that replace the set's books from a folder, each with
// the write of the folder it reads.
struct Operation {
  // Also names the folder each operation writes under Folder(), so it must be usable as a path
  // segment.
  const char* name;
  // Writes the folder that run then reads; run needs no other input.
  std::function<Result(const QString& folder)> prepare;
  std::function<Result(const QString& folder)> run;
};

// Restore first, exchange import second: the last test picks them by index 0 and 1.
std::vector<Operation> ReplacingOperations() {
  // A no-op for the questions that only show progress; both run lambdas capture it by value.
  auto nothing = [] {};
  return {
      {"restore",
       [](const QString& folder) {
         // A backup into the chosen folder with no notice shown; rows keep the request's own
         // default.
         maintenance::BackupRequest request;
         request.folder = maintenance::BackupFolder::Chosen;
         request.chosenFolder = folder;
         request.showNotice = false;
         return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
       },
       [=](const QString& folder) {
         maintenance::BooksRecordState state;
         // The restore's questions answered without a screen: replace the books when asked, and
         // give up rather than retry when a file is in use.
         maintenance::RestoreQuestions q;
         q.working = q.waiting = nothing;
         q.replaceBooks = [](const maintenance::FolderContents&) { return true; };
         q.retryWhileInUse = [] { return false; };
         return maintenance::RestoreFromFolder(quilbo::Run().CurrentCID, folder, state, q);
       }},
      {"exchange import",
       [](const QString& folder) { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder); },
       [=](const QString& folder) {
         // The exchange import's questions answered without a screen: progress shows nothing, and
         // a file in use ends the import with no retry.
         maintenance::EditionImportQuestions q;
         q.working = q.waiting = q.resumed = nothing;
         q.retryWhileInUse = [] { return false; };
         return maintenance::ImportEditionFromFolder(quilbo::Run().CurrentCID, folder,
                                                     maintenance::CharacterList::Japanese, q);
       }},
  };
}

}  // namespace

// Each operation is run with a handler on the books record's changed signal, which counts the
// announcements and checks what the run state holds when they arrive.
TEST_F(MonthFiles, TheRestoreAndTheExchangeImportAnnounceOnceAfterTheirCommit) {
  quilbo::Run().NowYearLoaded = true;
  for (const Operation& op : ReplacingOperations()) {
    SCOPED_TRACE(op.name);
    const QString folder = Folder() + QString::fromUtf8(op.name) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Reported(op.prepare(folder)));
    // A label no operation would compute, so the handler and the final check can tell whether the
    // run state was taken afresh.
    quilbo::Run().PeriodLabel = QStringLiteral("stale");
    int announced = 0;
    // Inside the handler, no open transaction means the announcement comes after the commit, and
    // the label must already match the one derived from the stored record.
    const QMetaObject::Connection counted = QObject::connect(
        &ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, [&] {
          ++announced;
          EXPECT_FALSE(conn().inTransaction());
          const ledger::BooksRecordCopy stored = ledger::ReadBooksRecordCopy();
          // An ASSERT in a lambda returns only from the handler, so the label check is skipped
          // when no record is found.
          ASSERT_TRUE(stored.found);
          EXPECT_EQ(quilbo::Run().PeriodLabel, PeriodLabelOf(stored.gkbn, stored.nendosu, stored.kisyu));
        });
    const Result r = op.run(folder);
    // Disconnected before the next operation so that its announcements are counted from zero.
    QObject::disconnect(counted);
    EXPECT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
    EXPECT_EQ(announced, 1);
    EXPECT_NE(quilbo::Run().PeriodLabel, QStringLiteral("stale"));
  }
}

// A restore and an exchange import replace the set's books: whatever switch
// was stored for them goes with them (the current year is loaded), and the
// current year's copy a switch left is removed, so that neither the exit nor
// a return puts it back over the new books.
TEST_F(MonthFiles, TheRestoreAndTheExchangeImportTakeTheSwitchOutAndTheCopyAway) {
  // AppFolder is pointed at the test folder so that the switch's copy, found through
  // CurrentYearFolder, lies under it; the old value is put back at the end.
  const QString appFolder = quilbo::Run().AppFolder;
  quilbo::Run().AppFolder = Folder();
  const QString copy = maintenance::CurrentYearFolder(Folder(), "51");
  for (const Operation& op : ReplacingOperations()) {
    SCOPED_TRACE(op.name);
    const QString folder = Folder() + QString::fromUtf8(op.name) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Reported(op.prepare(folder)));
    // A switch stored for the set and the copy it left (the run state, as
    // the screens check it before they let either run, says the current
    // year).
    ledger::StorePreviousYearSwitch("51");
    ASSERT_TRUE(QDir().mkpath(copy));
    QFile held(copy + "T_002.txt");
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.close();
    quilbo::Run().NowYearLoaded = true;

    const Result r = op.run(folder);
    EXPECT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
    EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
    EXPECT_TRUE(quilbo::Run().NowYearLoaded);
    EXPECT_FALSE(QFileInfo::exists(copy));
  }
  quilbo::Run().AppFolder = appFolder;
}

// Every change of the books whose commit takes effect and is then reported
// failed: the run state follows what the file holds (the current set, its
// period label, the year loaded) and the change is announced once, as after
// a commit that succeeded.
TEST_F(MonthFiles, EveryChangeWhoseCommitFailedAnnouncesOnceAndFollowsTheFile) {
  const QString appFolder = quilbo::Run().AppFolder;
  quilbo::Run().AppFolder = Folder();
  quilbo::Run().NowYearLoaded = true;
  const QString cid = QStringLiteral("51");
  shell::CompanyRecord renamed;
  shell::CompanyRecord added;
  maintenance::FiscalYear previousYear;
  auto folderOf = [&](const char* name) { return Folder() + QString::fromLatin1(name) + "/"; };
  auto noted = [&](const Result& r) { return Reported(r); };
  // prepare returns false to stop the case before the failing disk is armed; change is the
  // operation whose commit meets the fault.
  struct Case {
    const char* what;
    std::function<bool()> prepare;  // before the failing disk
    std::function<Result()> change;
  };
  // The cases run in this order and share state: save's prepare fills renamed and added, which
  // register then uses, and the return takes the fiscal year loaded after the switch case before
  // it.
  const Case cases[] = {
      {"save",
       [&] {
         std::optional<shell::CompanyRecord> stored;
         if (!noted(shell::ReadCompanyRecord(cid, stored, "set_data_to_form")) || !stored) return false;
         renamed = added = *stored;
         renamed.company = QStringLiteral("改名公司");
         added.company = QStringLiteral("新公司");
         return true;
       },
       [&] { return shell::SaveCompanyRecord(cid, renamed, QStringLiteral("update_data")); }},
      {"leave", [] { return true; },
       [] {
         shell::LeaveOutcome outcome = shell::LeaveOutcome::Failed;
         return shell::unload_form(outcome);
       }},
      {"register", [] { return true; },
       [&] { return shell::RegisterBooksSet(QStringLiteral("53"), added, QStringLiteral("cmdTouroku_Click")); }},
      {"switch", [] { return true; },
       [] { return shell::SwitchBooksSet(QStringLiteral("53"), QStringLiteral("cmbRuzuziData_Click")); }},
      {"delete", [] { return true; },
       [&] {
         shell::DeleteOutcome outcome = shell::DeleteOutcome::Failed;
         return shell::DeleteBooksSet(QStringLiteral("53"), cid, outcome, nullptr);
       }},
      {"start-up load", [] { return true; },
       [] {
         shell::StartupSets loaded;
         return shell::LoadStartupSets({}, loaded);
       }},
      {"month import",
       [&] {
         // The May 2024 pair is written before the fault is armed, so only the import meets the
         // failing sync.
         return noted(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, folderOf("month"), Month("2024年5月")));
       },
       [&] {
         return maintenance::ImportMonthFiles(quilbo::Run().CurrentCID, folderOf("month"), Month("2024年5月"), {});
       }},
      {"restore", [&] { return ReplacingOperations()[0].prepare(folderOf("restore")).ok(); },
       [&] { return ReplacingOperations()[0].run(folderOf("restore")); }},
      {"exchange import", [&] { return ReplacingOperations()[1].prepare(folderOf("exchange")).ok(); },
       [&] { return ReplacingOperations()[1].run(folderOf("exchange")); }},
      {"year-end close", [] { return true; },
       [] {
         // A year-end over April 2024 to March 2025, passed as a braced FiscalYear.
         return maintenance::CarryForward(quilbo::Run().CurrentCID,
                                          {QStringLiteral("2024/04/01"), QStringLiteral("2025/03/31")}, Money());
       }},
      {"initialisation", [] { return true; },
       [] { return maintenance::InitialiseYearDataNow(quilbo::Run().CurrentCID, maintenance::WorkingFiscalYear()); }},
      {"switch to the previous year",
       [&] {
         maintenance::BackupRequest request;
         request.folder = maintenance::BackupFolder::Temp;
         request.appFolder = Folder();
         request.rows = maintenance::BackupRows::CurrentYear;
         request.showNotice = false;
         return noted(maintenance::DataBackUp(quilbo::Run().CurrentCID, request));
       },
       [] { return maintenance::SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID); }},
      {"return to the current year",
       [&] {
         // Read after the previous case has switched in, so this is the previous year the return
         // leaves.
         previousYear = maintenance::WorkingFiscalYear();
         return previousYear.valid();
       },
       [&] {
         return maintenance::ReturnToCurrentYearNow(quilbo::Run().CurrentCID,
                                                    maintenance::CurrentYearFolder(Folder(), QStringLiteral("51")),
                                                    previousYear.startYM(), previousYear.endYM(), previousYear.endDate);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before every case because the folders need to exist when a prepare writes into them;
    // mkpath also succeeds when they already exist.
    ASSERT_TRUE(QDir().mkpath(folderOf("month")));
    for (const char* name : {"restore", "exchange"}) ASSERT_TRUE(QDir().mkpath(folderOf(name)));
    ASSERT_TRUE(c.prepare()) << errors.join(" | ").toStdString();
    quilbo::Run().PeriodLabel = QStringLiteral("stale");
    int announced = 0;
    const QMetaObject::Connection counted = QObject::connect(&ledger::BooksRecordEvents::instance(),
                                                             &ledger::BooksRecordEvents::changed, [&] { ++announced; });
    Result failed;
    {
      // The connection is reopened before the fault is armed and closed while the fault is still
      // in scope, so only this change meets the failing sync; it is opened again afterwards to
      // read what reached the file.
      JournalSyncFault fault;
      conn().reopen();
      fault.arm();
      failed = c.change();
      // A change that never synced would test nothing, so the case stops here.
      ASSERT_TRUE(fault.failed()) << "the commit met no failing sync";
      conn().close();
    }
    conn().reopen();
    QObject::disconnect(counted);
    // The commit took effect, yet the change must still report failure.
    EXPECT_FALSE(failed);
    EXPECT_EQ(announced, 1);
    // What the file holds, taken again.
    const RunState after = quilbo::Run();
    ledger::TakeRunStateFromBooks();
    EXPECT_EQ(after.CurrentCID, quilbo::Run().CurrentCID);
    EXPECT_EQ(after.PeriodLabel, quilbo::Run().PeriodLabel);
    EXPECT_EQ(after.NowYearLoaded, quilbo::Run().NowYearLoaded);
  }
  // The last change put the current year back.
  EXPECT_EQ(quilbo::Run().CurrentCID, cid);
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  quilbo::Run().AppFolder = appFolder;
}

}  // namespace quilbo::testing
