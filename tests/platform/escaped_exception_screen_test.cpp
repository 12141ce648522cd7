// The application's last guard: an exception that escapes an event handler
// is named in a box and the program goes on, with the books as they were
// saved.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "fixtures/other_program.h"
#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "platform/text/money.h"
#include "screen_platform/ui/guarded_application.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;

namespace {

TEST(EscapedException, AnExceptionThrownInASlotIsNamedInABoxAndTheProgramGoesOn) {
  // The guard lives in the application object, so without a GuardedApplication the throws below
  // would not be caught.
  ASSERT_NE(dynamic_cast<ui::GuardedApplication*>(QCoreApplication::instance()), nullptr);
  // Each case pairs a throw with the text its box must name; the last throws an int, which only
  // gets the generic unknown-error text.
  const struct {
    std::function<void()> thrower;
    QString named;
  } cases[] = {
      {[] { throw MoneyOverflow(); }, QStringLiteral("金额的计算超出了范围")},
      {[] { throw db::DbError(7, QStringLiteral("磁盘已满")); }, QStringLiteral("7 磁盘已满")},
      {[] { throw Failure(kOwnError, QStringLiteral("文件不存在。"), QStringLiteral("DataBackUp")); },
       QStringLiteral("-1 文件不存在。(DataBackUp)")},
      {[] { throw Failure::reported(Result().addMessage(QStringLiteral("没有完成。"))); }, QStringLiteral("没有完成。")},
      {[] { throw std::runtime_error("injected"); }, QStringLiteral("injected")},
      {[] { throw 42; }, QStringLiteral("未知的错误")},
  };
  for (const auto& c : cases) {
    // A fresh recorder per case collects the boxes in place of showing them, so each case counts
    // only its own.
    ui::MessageRecorder boxes;
    QPushButton button(QStringLiteral("确 定"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
      // Only the first click throws; the second shows that the handler still runs after the
      // escape.
      if (++clicks == 1) c.thrower();
    });
    test::ShowActive(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u) << c.named.toStdString();
    // The named text is wrapped by EscapedExceptionText, and the box carries the application's
    // title and only an OK button.
    EXPECT_EQ(boxes.seen()[0].text, ui::EscapedExceptionText(c.named));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
    EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::Ok);
    // The program goes on: the next click is handled as ever.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // Still one box: the second click raised nothing new.
    EXPECT_EQ(boxes.seen().size(), 1u);
  }
}

// The database file's own troubles escaping a handler: the box names the
// file, so the user knows which program holds it or which file to mend. The
// write held back by another program is real; the others are the driver's
// failures as they come.
TEST(EscapedException, TheDatabaseFilesOwnTroublesNameTheFile) {
  // Every case uses the same connection, so the check after the loop sees what all of them left
  // behind.
  quilbo::testing::TestDatabase t;
  db::Connection& conn = t.connection();
  const QString path = conn.databasePath();
  // The expected messages embed the path, so it must be known.
  ASSERT_FALSE(path.isEmpty());
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用").arg(path);
  const struct {
    const char* name;
    std::function<void()> thrower;
    QString named;
  } cases[] = {
      {"a write while another program holds the file",
       [&] {
         // The other program holds the file while the UPDATE runs, so the write fails for real;
         // the ASSERT only leaves the lambda.
         quilbo::testing::OtherProgram other(path);
         ASSERT_TRUE(other.held());
         conn.exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '半途' WHERE CID = '01'"));
       },
       inUse},
      {"a settled in-use failure", [] { throw Failure::databaseInUse(); }, inUse},
      {"a read-only file", [] { throw db::DbError(8, QStringLiteral("attempt to write a readonly database")); },
       db::DatabaseReadOnlyMessage(path)},
      {"a full disk", [] { throw db::DbError(13, QStringLiteral("database or disk is full")); },
       db::DatabaseDiskFullMessage(path)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MessageRecorder boxes;
    QPushButton button(QStringLiteral("确 定"));
    // The thrower itself is the slot, so every click throws; only one click is made per case.
    QObject::connect(&button, &QPushButton::clicked, c.thrower);
    test::ShowActive(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, ui::EscapedExceptionText(c.named));
  }
  // The held-back UPDATE changed nothing: the company keeps the fixture's value.
  EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = '01'")).toString(),
            QStringLiteral("家庭账簿"));
}

TEST(EscapedException, WhatWasSavedStaysAndWhatWasUnderWayIsUndone) {
  quilbo::testing::TestDatabase t;
  db::Connection& c = t.connection();
  ui::MessageRecorder boxes;
  QPushButton save(QStringLiteral("确 定"));
  QObject::connect(&save, &QPushButton::clicked, [&] {
    // The Transaction lives in the handler's scope, so the escaping throw destroys it uncommitted
    // and its update is undone.
    db::Transaction transaction(c);
    c.exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '半途' WHERE CID = '01'"));
    throw MoneyOverflow();
  });
  // Saved outside any transaction before the click, this value must survive.
  c.exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '已保存' WHERE CID = '01'"));
  test::ShowActive(save);
  QTest::mouseClick(&save, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(c.scalar(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = '01'")).toString(),
            QStringLiteral("已保存"));
}

}  // namespace
