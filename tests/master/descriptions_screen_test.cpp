// The standard-description screen driven offscreen: numbering, the checks,
// register, modify and delete on the work copy, the copy back in number
// order, and the printed list of the work copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>

#include "fixtures/printed_pdf.h"
#include "fixtures/test_database.h"
#include "master/screens/InpTekiyouTouroku.h"
#include "platform/core/run_state.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using master::InpTekiyouTouroku;

using quilbo::testing::PdfText;

namespace {

using test::Settle;

using test::Type;

using Rows = std::vector<std::pair<QString, QString>>;  // TEKINO, TENAME

// Each test gets a fresh database with set 51 holding three descriptions inserted as 003, 001,
// 002, so that order by rowid differs from order by number. Set 52 has rows in both tables that
// the screen for 51 must leave alone.
class DescriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report::SetPrintFileForTests(QString());
    // The title check expects the window title to end with the period label set here.
    quilbo::Run().CurrentCID = "51";
    quilbo::Run().AppFolder = db_.folder();
    quilbo::Run().PeriodLabel = "2024年度";
    auto& c = db_.connection();
    c.exec("INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, KIMATU) VALUES ('51', '王家', '2024/01/01', '2024/12/31')");
    for (const auto& [cid, no, text] : {std::tuple{"51", "003", "晚餐"}, {"51", "001", "早餐"}, {"51", "002", "午餐"},
                                        {"52", "001", "别的账套"}})
      c.exec("INSERT INTO T_TEKIYO (CID, TEKINO, TENAME) VALUES (?, ?, ?)", {cid, no, text});
    c.exec("INSERT INTO WK_TEKIYO (CID, TEKINO, TENAME) VALUES ('52', '009', '旧')");
    // The screen is opened over this widget, and the tests check that it is shown again once the
    // screen closes.
    menu_ = std::make_unique<QWidget>();
    menu_->show();
  }

  void TearDown() override {
    // screen_ is a QPointer, so it is null when the screen has already closed itself. The close is
    // wrapped in setEnding(true) and setEnding(false) so the flag holds only for this close.
    if (screen_) {
      ui::Screen::setEnding(true);
      screen_->close();
      ui::Screen::setEnding(false);
    }
    Settle();
    report::SetPrintFileForTests(QString());
  }

  // open waits until the window is active, because the typed keys go to whichever widget has the
  // focus.
  InpTekiyouTouroku* open() {
    screen_ = ui::Screen::open<InpTekiyouTouroku>(menu_.get());
    screen_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_));
    Settle();
    return screen_;
  }

  // The set's rows, in the order they were stored or by number.
  Rows rows(const char* table, bool byNumber = false) {
    Rows out;
    // Order by rowid shows the order the rows were written. Order by number shows the numbering.
    // For example, a successful copy back yields rowid order 001 to 004, while a failed one leaves
    // 003, 001, 002.
    db::Reader r = db_.connection().read(QStringLiteral("SELECT TEKINO, TENAME FROM %1 WHERE CID = '51' ORDER BY %2")
                                             .arg(table, byNumber ? "TEKINO" : "rowid"));
    while (r.next()) out.push_back({r.text(0), r.text(1)});
    return out;
  }

  void registerText(const QString& text) {
    InpTekiyouTouroku* s = screen_.data();
    ASSERT_TRUE(s);
    // The register mode is chosen on every call, so the helper also works right after modify or
    // delete mode.
    s->optTouroku->click();
    s->txtTekiyou->setText(text);
    s->cmdTouroku->click();
  }

  // Chooses an entry by typing it into the list, as in modify and delete mode.
  void chooseByTyping(const QString& text) {
    screen_->cmbTekiyou->setFocus();
    Type(text);
  }

  quilbo::testing::TestDatabase db_;
  ui::MessageRecorder rec_;
  std::unique_ptr<QWidget> menu_;
  QPointer<InpTekiyouTouroku> screen_;
};

QStringList Entries(const QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

// Worked trace: deleting 002 leaves 001 and 003. "夜宵" then takes the smallest free number, 002,
// and "点心" takes 004. The list shows new entries appended, while the work table and, after
// leaving, T_TEKIYO hold them in number order.
TEST_F(DescriptionsTest, NumbersReuseTheSmallestFreeOneAndLeavingStoresInNumberOrder) {
  InpTekiyouTouroku* s = open();
  EXPECT_TRUE(s->windowTitle().endsWith(QStringLiteral("2024年度 — 摘要管理")));
  EXPECT_EQ(Entries(s->cmbTekiyou), QStringList({"早餐", "午餐", "晚餐"}));
  EXPECT_EQ(QApplication::focusWidget(), s->txtTekiyou);

  s->optDelete->click();
  EXPECT_EQ(QApplication::focusWidget(), s->cmbTekiyou);
  chooseByTyping("午餐");
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("午餐"));
  EXPECT_FALSE(s->txtTekiyou->isEnabled());
  s->cmdTouroku->click();
  EXPECT_EQ(Entries(s->cmbTekiyou), QStringList({"早餐", "晚餐"}));

  registerText(QStringLiteral("  夜宵"));  // leading blanks are not kept
  registerText(QStringLiteral("点心"));
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();
  EXPECT_EQ(Entries(s->cmbTekiyou), QStringList({"早餐", "晚餐", "夜宵", "点心"}));
  EXPECT_EQ(rows("WK_TEKIYO", true), (Rows{{"001", "早餐"}, {"002", "夜宵"}, {"003", "晚餐"}, {"004", "点心"}}));

  s->cmdBack->click();
  Settle();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(menu_->isVisible());
  EXPECT_EQ(rows("T_TEKIYO"), (Rows{{"001", "早餐"}, {"002", "夜宵"}, {"003", "晚餐"}, {"004", "点心"}}));
  EXPECT_EQ(db_.connection().scalar("SELECT TENAME FROM T_TEKIYO WHERE CID = '52'").toString(), "别的账套");
}

// With no entries the list stays disabled, so the focus stays on the mode button that was clicked.
// The first registration enables the list.
TEST_F(DescriptionsTest, EmptyListIsDisabledAndTheFocusGoesToTheModeButton) {
  db_.connection().exec("DELETE FROM T_TEKIYO WHERE CID = '51'");
  InpTekiyouTouroku* s = open();
  EXPECT_FALSE(s->cmbTekiyou->isEnabled());
  s->optTeisei->click();
  EXPECT_FALSE(s->cmbTekiyou->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), s->optTeisei);
  s->optDelete->click();
  EXPECT_EQ(QApplication::focusWidget(), s->optDelete);
  registerText(QStringLiteral("茶水"));
  EXPECT_EQ(rows("WK_TEKIYO"), (Rows{{"001", "茶水"}}));
  EXPECT_TRUE(s->cmbTekiyou->isEnabled());
}

TEST_F(DescriptionsTest, RefusalsLeaveTheFocusWhereItIs) {
  struct Case {
    const char* label;
    // A pointer to member lets each case click its own mode button on the same screen.
    QRadioButton* InpTekiyouTouroku::*mode;
    const char* list;
    const char* box;
  };
  const Case cases[] = {
      {"register: empty box", &InpTekiyouTouroku::optTouroku, "", "  "},
      {"register: text the set has", &InpTekiyouTouroku::optTouroku, "", " 早餐 "},
      {"modify: nothing chosen", &InpTekiyouTouroku::optTeisei, " ", "新"},
      {"modify: not an entry", &InpTekiyouTouroku::optTeisei, "早饭", "新"},
      {"modify: text unchanged", &InpTekiyouTouroku::optTeisei, "早餐", "早餐"},
      {"delete: box differs from the list", &InpTekiyouTouroku::optDelete, "早餐", "午餐"},
  };
  InpTekiyouTouroku* s = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    (s->*c.mode)->click();
    {
      // Blocking the list's signals stops setEditText from running the handlers that would fill or
      // clear the description box.
      QSignalBlocker block(s->cmbTekiyou);
      s->cmbTekiyou->setEditText(QString::fromUtf8(c.list));
    }
    s->txtTekiyou->setText(QString::fromUtf8(c.box));
    QWidget* focus = QApplication::focusWidget();
    rec_.clear();
    s->cmdTouroku->click();
    ASSERT_EQ(rec_.seen().size(), 1u);
    EXPECT_EQ(rec_.seen()[0].text, QStringLiteral("请输入摘要名称。"));
    EXPECT_EQ(rec_.seen()[0].icon, ui::Icon::None);
    EXPECT_EQ(rec_.seen()[0].title, QStringLiteral("Quilbo"));
    // Every refusal shows the same single message with no icon, and the focus stays where it was.
    EXPECT_EQ(QApplication::focusWidget(), focus);
  }
  // After all the refusals the work copy still holds the three original rows.
  EXPECT_EQ(rows("WK_TEKIYO", true), (Rows{{"001", "早餐"}, {"002", "午餐"}, {"003", "晚餐"}}));
}

// The description box takes only what the record files carry.
TEST_F(DescriptionsTest, TheDescriptionBoxTakesOnlyWhatTheFilesCarry) {
  InpTekiyouTouroku* s = open();
  test::Focus(*s->txtTekiyou);
  test::ExpectUnstorableTextRefused(40, rec_);
  EXPECT_EQ(rows("WK_TEKIYO", true), (Rows{{"001", "早餐"}, {"002", "午餐"}, {"003", "晚餐"}}));
}

// In modify mode, typing part of an entry empties and disables the box, and completing an entry
// fills and enables it. The modified text keeps number 003 and its place in the list, and its
// trailing blank is not stored.
TEST_F(DescriptionsTest, ModifyKeepsNumberAndPlace) {
  InpTekiyouTouroku* s = open();
  s->optTeisei->click();
  EXPECT_FALSE(s->txtTekiyou->isEnabled());
  s->cmbTekiyou->setFocus();
  s->txtTekiyou->setText(QStringLiteral("残留"));
  Type("晚");  // the box empties at once ...
  EXPECT_EQ(s->txtTekiyou->text(), QString());
  EXPECT_FALSE(s->txtTekiyou->isEnabled());
  Type("餐");  // ... and takes the text once it is an entry
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("晚餐"));
  EXPECT_TRUE(s->txtTekiyou->isEnabled());
  s->txtTekiyou->setText(QStringLiteral("晚饭 "));
  s->cmdTouroku->click();
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();
  EXPECT_EQ(Entries(s->cmbTekiyou), QStringList({"早餐", "午餐", "晚饭"}));
  EXPECT_EQ(rows("WK_TEKIYO", true), (Rows{{"001", "早餐"}, {"002", "午餐"}, {"003", "晚饭"}}));
  // The stored text is the entry's text: registering it again is refused.
  registerText(QStringLiteral("晚饭"));
  EXPECT_EQ(rec_.texts(), QStringList({"请输入摘要名称。"}));
}

// In register mode the list is locked, so neither Down nor typing changes its choice or the box.
// Switching to modify mode unlocks it.
TEST_F(DescriptionsTest, RegisterModeListCannotBeChosenFrom) {
  InpTekiyouTouroku* s = open();
  s->txtTekiyou->setText(QStringLiteral("新摘要"));
  s->cmbTekiyou->setFocus();
  QTest::keyClick(s->cmbTekiyou, Qt::Key_Down);
  Type("早");
  EXPECT_EQ(s->cmbTekiyou->currentText(), QString());
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("新摘要"));
  EXPECT_TRUE(s->isListLocked());
  s->optTeisei->click();
  EXPECT_FALSE(s->isListLocked());
}

TEST_F(DescriptionsTest, FailedCopyBackKeepsTheScreenAndTheEdits) {
  InpTekiyouTouroku* s = open();
  registerText(QStringLiteral("夜宵"));
  // The trigger aborts every insert into T_TEKIYO, so the copy back fails. T_TEKIYO keeps its rows
  // in their first order, and the work copy keeps the new fourth entry.
  db_.connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON T_TEKIYO BEGIN SELECT RAISE(ABORT, 'busy'); END");
  s->cmdBack->click();
  Settle();
  ASSERT_FALSE(screen_.isNull());
  ASSERT_EQ(rec_.seen().size(), 1u);
  EXPECT_TRUE(rec_.seen()[0].text.endsWith(QStringLiteral("(msLeaveForm)")));
  EXPECT_EQ(rows("T_TEKIYO"), (Rows{{"003", "晚餐"}, {"001", "早餐"}, {"002", "午餐"}}));
  EXPECT_EQ(rows("WK_TEKIYO").size(), 4u);
  EXPECT_EQ(Entries(s->cmbTekiyou).size(), 4);
}

// The printout comes from the work copy, so it includes the unsaved entry 004 and leaves out set
// 52.
TEST_F(DescriptionsTest, PrintShowsTheWorkCopyWithNumbers) {
  const QString pdf = db_.folder() + "descriptions.pdf";
  report::SetPrintFileForTests(pdf);
  InpTekiyouTouroku* s = open();
  registerText(QStringLiteral("夜宵"));
  s->cmdInsatu->click();
  // pdftotext spaces the words as it sees fit: compare without blanks.
  const QString text = PdfText(pdf).remove(' ');
  // The expected texts have their blanks removed in the same way as the extracted text.
  for (const char* expected : {"摘要一览表", "王家", "2024/01/01", "编号", "摘要名称", "001", "早餐", "004", "夜宵",
                               "第 1 页 共 1 页"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected).remove(' '))) << expected << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("别的账套")));
  // In number order.
  EXPECT_LT(text.indexOf(QStringLiteral("早餐")), text.indexOf(QStringLiteral("晚餐")));
}

}  // namespace
