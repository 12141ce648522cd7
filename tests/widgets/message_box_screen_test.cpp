// The real message box as the user sees it: Chinese standard buttons and
// the title "Quilbo".
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "screen_platform/ui/data_source_dialog.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo::ui;
using quilbo::Result;

TEST(MessageBoxTest, StandardButtonsReadInChinese) {
  ASSERT_TRUE(LoadChineseQtTranslations());
  struct Case {
    Buttons buttons;
    QMessageBox::StandardButton first, second;
    QString firstText, secondText;
    Answer answer;  // given by clicking the second button
  };
  const Case cases[] = {
      {Buttons::YesNo, QMessageBox::Yes, QMessageBox::No, QStringLiteral("是"), QStringLiteral("否"), Answer::No},
      {Buttons::OkCancel, QMessageBox::Ok, QMessageBox::Cancel, QStringLiteral("确定"), QStringLiteral("取消"),
       Answer::Cancel},
  };
  for (const Case& c : cases) {
    QStringList seen;
    QString title;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      // The accelerator ("(&Y)") is not part of the word.
      for (auto b : {c.first, c.second}) seen << box->button(b)->text().section(u'(', 0, 0).remove(u'&');
      box->button(c.second)->click();
    });
    EXPECT_EQ(ShowMessage(QStringLiteral("可以删除被选择的行吗？"), Icon::Exclamation, c.buttons), c.answer);
    EXPECT_EQ(seen, (QStringList{c.firstText, c.secondText}));
    EXPECT_EQ(title, QStringLiteral("Quilbo"));
  }
}

// The program's own dialog uses the standard buttons: they read in Chinese too.
TEST(MessageBoxTest, DataSourceDialogButtonsReadInChinese) {
  ASSERT_TRUE(LoadChineseQtTranslations());
  DataSourceDialog dialog(quilbo::db::DataSourceInfo{"Vesk Ruzuzi", "SQLite3", "/tmp/Ruzuzi.mdb", "Vesk"});
  QStringList seen;
  for (auto* b : dialog.findChildren<QAbstractButton*>()) seen << b->text().section(u'(', 0, 0).remove(u'&');
  seen.sort();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
}

// A result's boxes are shown in order, each as it is: the refusal with its
// title and the exclamation icon, the standard error box with none.
TEST(MessageBoxTest, AResultShowsARefusalUnderItsTitle) {
  MessageRecorder boxes;
  const Result r = Result::refused(QStringLiteral("文件为空。"), QStringLiteral("Warning"))
                       .addError(5, QStringLiteral("locked"), QStringLiteral("cmdStart_Click"));
  EXPECT_FALSE(ShowResult(r));
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("文件为空。"));
  EXPECT_EQ(boxes.seen()[0].icon, Icon::Exclamation);
  EXPECT_EQ(boxes.seen()[1].text, quilbo::db::StandardErrorText(5, QStringLiteral("locked"), QStringLiteral("cmdStart_Click")));
}

// A held database file is never shown as nothing: a result in that state
// that no screen asked about says so; declining the question to try again
// makes it the user's cancel, after which no box follows.
TEST(MessageBoxTest, AHeldFileIsSaidOnceAndADeclinedRetryShowsNothingMore) {
  {
    MessageRecorder boxes;
    EXPECT_FALSE(ShowResult(Result::databaseInUse()));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("正在被其他程序使用"))) << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(boxes.seen()[0].icon, Icon::Exclamation);
  }
  // 取消 at once, or 重试 first: each 重试 runs the step again, and the
  // cancel that ends it shows nothing more.
  for (const int retries : {0, 1}) {
    SCOPED_TRACE(retries);
    MessageRecorder boxes;
    for (int i = 0; i < retries; ++i) boxes.answerNext(Answer::Retry);
    boxes.answerNext(Answer::Cancel);
    int attempts = 0;
    const Result r = RetriedWhileDatabaseInUse(
        [&] {
          ++attempts;
          return Result::databaseInUse();
        },
        QStringLiteral("不备份"));
    EXPECT_EQ(attempts, retries + 1);
    EXPECT_TRUE(r.isCancelled());
    EXPECT_FALSE(ShowResult(r));
    ASSERT_EQ(boxes.seen().size(), size_t(retries + 1)) << "only the questions";
    for (const auto& box : boxes.seen()) EXPECT_EQ(box.buttons, Buttons::RetryCancel);
  }
}
