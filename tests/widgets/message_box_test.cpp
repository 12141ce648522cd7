// The real message box as the user sees it: Chinese standard buttons and
// the title "Quilbo".
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/DataSourceDialog.h"
#include "platform/ui/messages.h"

using namespace quilbo::ui;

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
