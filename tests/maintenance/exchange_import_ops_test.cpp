// The exchange import from a picked folder as its screen runs it: the
// user's No to reading files without their set record is a cancel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fixtures/result_texts.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/file_set.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"

namespace quilbo::testing {

TEST_F(MonthFiles, ADeclinedQuestionOfTheExchangeImportIsACancelAndChangesNothing) {
  quilbo::Run().NowYearLoaded = true;
  ASSERT_TRUE(Reported(maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, Folder())));
  ASSERT_TRUE(QFile::remove(Folder() + maintenance::FolderRecordName()));
  ChangeTheDays(false);
  const QString books = Everything();
  int asked = 0;
  maintenance::EditionImportQuestions q;
  q.working = q.waiting = q.resumed = [] {};
  q.readUnchecked = [&](const QString&) {
    ++asked;
    return false;
  };
  q.retryWhileInUse = [] { return false; };
  const Result r =
      maintenance::ImportEditionFromFolder(quilbo::Run().CurrentCID, Folder(), maintenance::CharacterList::Japanese, q);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(r.isCancelled());
  EXPECT_TRUE(r.reports().empty()) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(Everything(), books);
}

}  // namespace quilbo::testing
