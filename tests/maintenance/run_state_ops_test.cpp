// The run state after the operations that replace the books record: taken
// from what is stored and announced once, after the commit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <functional>
#include <vector>

#include "fixtures/result_texts.h"
#include "ledger/books_record.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/restore.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"

namespace quilbo::testing {

namespace {

// The two operations that replace the set's books from a folder, each with
// the write of the folder it reads.
struct Operation {
  const char* name;
  std::function<Result(const QString& folder)> prepare;
  std::function<Result(const QString& folder)> run;
};

std::vector<Operation> ReplacingOperations() {
  auto nothing = [] {};
  return {
      {"restore",
       [](const QString& folder) {
         maintenance::BackupRequest request;
         request.folder = maintenance::BackupFolder::Chosen;
         request.chosenFolder = folder;
         request.showNotice = false;
         return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
       },
       [=](const QString& folder) {
         maintenance::BooksRecordState state;
         maintenance::RestoreQuestions q;
         q.working = q.waiting = nothing;
         q.replaceBooks = [](const maintenance::FolderContents&) { return true; };
         q.retryWhileInUse = [] { return false; };
         return maintenance::RestoreFromFolder(folder, state, q);
       }},
      {"exchange import", [](const QString& folder) { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder); },
       [=](const QString& folder) {
         maintenance::EditionImportQuestions q;
         q.working = q.waiting = q.resumed = nothing;
         q.retryWhileInUse = [] { return false; };
         return maintenance::ImportEditionFromFolder(folder, maintenance::CharacterList::Japanese, q);
       }},
  };
}

}  // namespace

TEST_F(MonthFiles, TheRestoreAndTheExchangeImportAnnounceOnceAfterTheirCommit) {
  quilbo::Run().NowYearLoaded = true;
  for (const Operation& op : ReplacingOperations()) {
    SCOPED_TRACE(op.name);
    const QString folder = Folder() + QString::fromUtf8(op.name) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Reported(op.prepare(folder)));
    quilbo::Run().PeriodLabel = QStringLiteral("stale");
    int announced = 0;
    const QMetaObject::Connection counted = QObject::connect(
        &ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, [&] {
          ++announced;
          EXPECT_FALSE(conn().inTransaction());
          const ledger::BooksRecordCopy stored = ledger::ReadBooksRecordCopy();
          ASSERT_TRUE(stored.found);
          EXPECT_EQ(quilbo::Run().PeriodLabel, PeriodLabelOf(stored.gkbn, stored.nendosu, stored.kisyu));
        });
    const Result r = op.run(folder);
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

}  // namespace quilbo::testing
