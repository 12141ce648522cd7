// The report screens' preview meets the database file held by another
// program (exclusively: its reads wait too): whatever step of the preview
// meets it first, the screen asks to try again, as every other screen does,
// and 取消 shows no preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <functional>
#include <memory>

#include "books/screens/prtLirun.h"
#include "books/screens/prtSiwakeNikki.h"
#include "books/screens/prtSonekiKeisan.h"
#include "books/screens/prtSoukanjoHojoMotocho.h"
#include "books/screens/prtSoukanjoMotocho.h"
#include "books/screens/prtTaisyakuTaisyo.h"
#include "books/screens/prtZichan.h"
#include "fixtures/held_file_answers.h"
#include "fixtures/other_program.h"
#include "fixtures/screens.h"
#include "ledger_book_fixture.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;

namespace {

class HeldFileScreens : public quilbo::testing::LedgerBookTest {
 protected:
  void SetUp() override {
    LedgerBookTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 3 期";
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试商店"); });
    report::SetPrintFileForTests(db_->folder() + "held.pdf");
    menu_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ui::Screen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    LedgerBookTest::TearDown();
  }

  template <class T>
  QPushButton* open() {
    T* s = ui::Screen::open<T>(&menu_);
    EXPECT_TRUE(s->isLoaded());
    return s->cmdHyouji;
  }

  QWidget menu_;
};

}  // namespace

TEST_F(HeldFileScreens, APreviewMeetingAHeldFileAsksToTryAgain) {
  const struct {
    const char* what;
    std::function<QPushButton*()> open;
  } screens[] = {
      {"journal", [this] { return open<books::prtSiwakeNikki>(); }},
      {"general ledger", [this] { return open<books::prtSoukanjoMotocho>(); }},
      {"sub-ledger", [this] { return open<books::prtSoukanjoHojoMotocho>(); }},
      {"balance sheet", [this] { return open<books::prtTaisyakuTaisyo>(); }},
      {"profit and loss", [this] { return open<books::prtSonekiKeisan>(); }},
      {"annual balance sheet", [this] { return open<books::prtZichan>(); }},
      {"profit statement", [this] { return open<books::prtLirun>(); }},
  };
  const QString question = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                          "请等那个程序用完后单击“重试”；单击“取消”不显示打印预览。")
                               .arg(QDir::toNativeSeparators(conn().databasePath()));
  for (const auto& s : screens) {
    for (const bool retry : {false, true}) {
      // 重试 on a journal, a ledger and a statement screen is enough.
      if (retry && &s != &screens[0] && &s != &screens[1] && &s != &screens[3]) continue;
      SCOPED_TRACE(std::string(s.what) + (retry ? ", retried" : ", cancelled"));
      QPushButton* preview = s.open();
      ASSERT_NE(preview, nullptr);
      auto other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath(),
                                                                   quilbo::testing::OtherProgram::Holds::Exclusive);
      ASSERT_TRUE(other->held());
      std::vector<ui::MessageRequest> seen;
      {
        quilbo::testing::HeldFileAnswers answers(other, retry);
        preview->click();
        seen = answers.seen();
      }
      other.reset();
      // One question, and after 重试 the screen's own outcome (its preview,
      // or its box when the fixture's month has nothing to show), never the
      // file in use again.
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen[0].buttons, ui::Buttons::RetryCancel);
      EXPECT_EQ(seen[0].text.toStdString(), question.toStdString());
      for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_FALSE(seen[i].text.contains(QStringLiteral("正在被其他程序使用"))) << seen[i].text.toStdString();
      if (!retry) {
        EXPECT_EQ(seen.size(), 1u) << seen.back().text.toStdString();
        EXPECT_EQ(quilbo::testing::VisiblePreviews(), 0);
      } else {
        EXPECT_EQ(quilbo::testing::VisiblePreviews() + int(seen.size()) - 1, 1) << seen.back().text.toStdString();
      }
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ui::Screen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    }
  }
}
