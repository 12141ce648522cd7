// The month import from a picked folder as its screen runs it: the folder
// put in order and its pair counted, the question and the try again as the
// screen's callbacks, then the load.
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>

#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "ledger/books_record.h"
#include "maintenance/file_set.h"
#include "maintenance/month_files.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"

namespace quilbo::testing {
namespace {

class MonthImportOps : public MonthFiles {
 protected:
  // The screen's side: answers as told and counts what it is asked.
  maintenance::MonthImportQuestions Questions(bool readUnchecked, std::function<bool()> retry = [] { return false; }) {
    maintenance::MonthImportQuestions q;
    q.working = [this] { ++working; };
    q.waiting = [this] { ++waiting; };
    q.readUnchecked = [this, readUnchecked](const QString&) {
      ++askedUnchecked;
      return readUnchecked;
    };
    q.retryWhileInUse = [this, retry] {
      ++retried;
      return retry();
    };
    return q;
  }
  Result Import(const maintenance::MonthImportQuestions& q) {
    return maintenance::ImportMonthFromFolder(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"), q);
  }
  void WritePair() {
    ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  }
  void DropItsRecord() {
    ASSERT_TRUE(QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年5月.CSV")));
  }

  int working = 0, waiting = 0, askedUnchecked = 0, retried = 0;
};

}  // namespace

TEST_F(MonthImportOps, APairPutsTheMonthBackAndTheBooksRecordIsAnnouncedOnce) {
  const QString exported = State("51");
  WritePair();
  ChangeTheDays(false);
  int announced = 0;
  const QMetaObject::Connection counted = QObject::connect(
      &ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, [&] {
        ++announced;
        EXPECT_FALSE(conn().inTransaction());
      });
  const Result r = Import(Questions(true));
  QObject::disconnect(counted);
  ASSERT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_EQ(State("51"), exported);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(std::make_tuple(working, waiting, askedUnchecked, retried), std::make_tuple(1, 1, 0, 0));
}

TEST_F(MonthImportOps, AFolderWithoutThePairIsRefusedBeforeAnythingIsRead) {
  const QString books = Everything();
  const Result r = Import(Questions(true));
  EXPECT_TRUE(r.isRefused());
  EXPECT_EQ(ResultTexts(r), QStringList{QStringLiteral("没有找到符合条件的数据，中止恢复处理。")});
  EXPECT_EQ(working, 0);
  EXPECT_EQ(Everything(), books);
}

TEST_F(MonthImportOps, AFailedLoadIsRolledBackAndChangesNothing) {
  WritePair();
  ChangeTheDays(false);
  const QString books = Everything();
  conn().exec("CREATE TRIGGER injected BEFORE INSERT ON T_SI_MEISAI BEGIN SELECT RAISE(ABORT, 'injected'); END");
  const Result r = Import(Questions(true));
  conn().exec("DROP TRIGGER injected");
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.isCancelled());
  EXPECT_FALSE(ResultTexts(r).isEmpty());
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(Everything(), books);
}

// A No to reading a pair without its set record, or to trying again while
// another program holds the database file, is a cancel: no box, nothing
// changed. The answer to the question holds for a try again.
TEST_F(MonthImportOps, ADeclinedQuestionOrTryAgainIsACancelAndChangesNothing) {
  WritePair();
  DropItsRecord();
  ChangeTheDays(false);
  const QString books = Everything();
  {
    const Result r = Import(Questions(false));
    EXPECT_TRUE(r.isCancelled());
    EXPECT_TRUE(r.reports().empty()) << ResultTexts(r).join(" | ").toStdString();
    EXPECT_EQ(askedUnchecked, 1);
    EXPECT_EQ(Everything(), books);
  }
  askedUnchecked = retried = 0;
  Result r;
  {
    OtherProgram other(conn().databasePath());
    ASSERT_TRUE(other.held());
    r = Import(Questions(true, [this] { return retried < 2; }));
  }
  EXPECT_TRUE(r.isCancelled());
  EXPECT_TRUE(r.reports().empty()) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_EQ(std::make_pair(askedUnchecked, retried), std::make_pair(1, 2));
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(Everything(), books);
}

// The month screens' reads: the month list and whether the export finds
// lines, or the box of a read that failed.
TEST_F(MonthImportOps, TheMonthListAndTheLinesToExportAreReadAsResults) {
  QStringList labels;
  bool hasLines = false;
  ASSERT_TRUE(maintenance::ReadMonthLabels(quilbo::Run().CurrentCID, labels, "FormInit"));
  ASSERT_TRUE(maintenance::HasExportLines(quilbo::Run().CurrentCID, Month("2024年5月"), hasLines, "cmdStart_Click"));
  EXPECT_EQ(labels.size(), 12);
  EXPECT_TRUE(hasLines);

  OtherProgram other(conn().databasePath(), OtherProgram::Holds::Exclusive);
  ASSERT_TRUE(other.held());
  EXPECT_TRUE(maintenance::ReadMonthLabels(quilbo::Run().CurrentCID, labels, "FormInit").isDatabaseInUse());
  EXPECT_TRUE(labels.isEmpty());
  EXPECT_TRUE(maintenance::HasExportLines(quilbo::Run().CurrentCID, Month("2024年5月"), hasLines, "cmdStart_Click")
                  .isDatabaseInUse());
}

}  // namespace quilbo::testing
