// The edition-exchange import as its screen asks: a database file that
// cannot be written or that another program holds, the question to try
// again, and the import once the file is free.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "edition_exchange_fixture.h"
#include "fixtures/other_program.h"
#include "maintenance/screens/runConverter.h"
#include "platform/db/file_problem.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;
using maintenance::CharacterList;

namespace {

class Exchange : public quilbo::testing::ExchangeFixture {
 protected:
  ui::MessageRecorder boxes;  // the boxes the screen shows
};

}  // namespace

TEST_F(Exchange, AFileThatCannotBeWrittenOrIsHeldIsSaidSoAndTheBooksStay) {
  const QString folder = Export();
  const QString path = t.databasePath();
  struct Case {
    const char* name;
    const char* before;  // on the program's own connection
    const char* after;
    QString says;        // the one box; empty: the in-use question
  };
  const Case cases[] = {
      {"read-only file", "PRAGMA query_only = 1", "PRAGMA query_only = 0", db::DatabaseReadOnlyMessage(path)},
      // The disk fills at the first change, or at a row writer's insert.
      {"full at the chart",
       "CREATE TEMP TRIGGER full BEFORE UPDATE ON T_KANJO BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
       "DROP TRIGGER full", db::DatabaseDiskFullMessage(path)},
      {"full at a description",
       "CREATE TEMP TRIGGER full BEFORE INSERT ON T_TEKIYO BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
       "DROP TRIGGER full", db::DatabaseDiskFullMessage(path)},
      {"held by another program", nullptr, nullptr, QString()},
  };
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  const QStringList before = Snapshot();
  for (const Case& c : cases) {
    quilbo::testing::OtherProgram other(path, quilbo::testing::OtherProgram::Holds::Nothing);
    if (c.before) t.connection().exec(QString::fromLatin1(c.before));
    else ASSERT_EQ(other.run("BEGIN IMMEDIATE; UPDATE T_COMP_MAIN SET ZIP = ZIP;"), SQLITE_OK);
    boxes.clear();
    if (c.says.isEmpty()) boxes.answerNext(ui::Answer::Cancel);
    EXPECT_FALSE(maintenance::ImportEditionOnScreen(folder, CharacterList::Japanese)) << c.name;
    if (c.after) t.connection().exec(QString::fromLatin1(c.after));
    ASSERT_EQ(boxes.seen().size(), 1u) << c.name << boxes.texts().join('\n').toStdString();
    const ui::MessageRequest& box = boxes.seen()[0];
    if (c.says.isEmpty()) {
      EXPECT_EQ(box.buttons, ui::Buttons::RetryCancel) << c.name;
      EXPECT_TRUE(box.text.contains(QStringLiteral("正在被其他程序使用"))) << box.text.toStdString();
    } else {
      EXPECT_TRUE(box.text.contains(c.says)) << c.name << box.text.toStdString();
      EXPECT_FALSE(box.text.contains(QStringLiteral("SQLite"))) << box.text.toStdString();
    }
    EXPECT_EQ(Snapshot(), before) << c.name;
  }

  // Tried again once the other program is done, the import goes through.
  quilbo::testing::OtherProgram other(path, quilbo::testing::OtherProgram::Holds::Nothing);
  ASSERT_EQ(other.run("BEGIN IMMEDIATE; UPDATE T_COMP_MAIN SET ZIP = ZIP;"), SQLITE_OK);
  boxes.clear();
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    if (r.buttons == ui::Buttons::RetryCancel) other.run("ROLLBACK");
    return recorder(r);
  });
  const bool imported = maintenance::ImportEditionOnScreen(folder, CharacterList::Japanese);
  ui::SetPresenter(recorder);
  EXPECT_TRUE(imported) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(boxes.texts().last(), QStringLiteral("日文版数据导入成功！"));
  EXPECT_EQ(Value("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'"), QStringLiteral("水电费　（月）"));
}
