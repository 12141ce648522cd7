// The general-ledger and sub-ledger screens driven offscreen: lists, range
// check, print to a PDF file, preview, account view and the way back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "books/screens/prtSoukanjoHojoMotocho.h"
#include "books/screens/prtSoukanjoMotocho.h"
#include "fixtures/printed_pdf.h"
#include "fixtures/screens.h"
#include "ledger_book_fixture.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;
using books::LedgerScreen;
using books::prtSoukanjoHojoMotocho;
using books::prtSoukanjoMotocho;
using quilbo::testing::PdfPages;
using quilbo::testing::PdfText;
using quilbo::testing::Squeezed;

namespace {

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

void Choose(QComboBox* c, const QString& text) { c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text)); }

}  // namespace

class LedgerScreens : public quilbo::testing::LedgerBookTest {
 protected:
  void SetUp() override {
    LedgerBookTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 3 期";
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试商店"); });
    pdf_ = db_->folder() + "ledger.pdf";
    report::SetPrintFileForTests(pdf_);
    books::SetCorrectionListOpener([this](LedgerScreen* ledger, const books::AccountViewChoices& c) {
      listOpenedFrom_ << ledger->screenName();
      subLedgerChosen_ << c.subLedger;
      ledger->hide();  // as the list does when it shows itself
    });
    menu_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<LedgerScreen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    books::SetCorrectionListOpener({});
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    LedgerBookTest::TearDown();
  }

  template <class T>
  T* open() {
    T* s = ui::Screen::open<T>(&menu_);
    EXPECT_TRUE(s->isLoaded());
    EXPECT_FALSE(menu_.isVisible());
    return s;
  }
  // Presses a letter key on the screen, as the keyboard does.
  static void Press(QWidget* screen, Qt::Key key) { QTest::keyClick(screen, key); }

  bool printed() const { return QFile::exists(pdf_); }
  QString printedText() const { return PdfText(pdf_); }

  QWidget menu_;
  QString pdf_;
  QStringList listOpenedFrom_;
  QList<bool> subLedgerChosen_;  // what each account view told the list
  ui::MessageRecorder boxes_;
};

TEST_F(LedgerScreens, GeneralLedgerPrintsTheChosenMonthsForAllAccounts) {
  prtSoukanjoMotocho* s = open<prtSoukanjoMotocho>();
  EXPECT_EQ(s->windowTitle(), "测试商店 — 第 3 期 — 总账");
  const QStringList months = Items(s->cmbTaisyoNenTuki1);
  ASSERT_EQ(months.size(), 12);
  EXPECT_EQ(months.front(), "2024年4月");
  EXPECT_EQ(months.back(), "2025年3月");
  EXPECT_EQ(Items(s->cmbTaisyoKamoku2),
            (QStringList{"101 现金", "102 银行存款", "201 应付账款", "401 销售收入", "501 办公费", "502 通信费"}));
  for (QComboBox* c : {s->cmbTaisyoNenTuki1, s->cmbTaisyoNenTuki2, s->cmbTaisyoKamoku1, s->cmbTaisyoKamoku2})
    EXPECT_EQ(c->currentIndex(), -1);
  EXPECT_FALSE(s->cmdDataHyoji->isEnabled());

  // Months chosen, accounts left empty: every listed account.
  Choose(s->cmbTaisyoNenTuki1, "2024年4月");
  Choose(s->cmbTaisyoNenTuki2, "2024年5月");
  Press(s, Qt::Key_P);
  ASSERT_TRUE(printed());
  EXPECT_EQ(s->cmbTaisyoKamoku1->currentText(), "101 现金");
  EXPECT_EQ(s->cmbTaisyoKamoku2->currentText(), "502 通信费");
  const QString text = printedText();
  for (const char* expected :
       {"总 账", "测试商店", "2024年4月 ～ 2024年5月", "《税法》", "科目：101 现金", "结转余额", "1,000.00",
        "现金销售", "401 销售收入", "800.25", "1,800.25", "-199.75", "1 工商银行", "科目：502 通信费",
        "第 1 页 / 共 1 页"})
    EXPECT_TRUE(Squeezed(text).contains(Squeezed(QString::fromUtf8(expected)))) << expected << "\n" << text.toStdString();
  // Voucher "00012" prints as 12 on its day's line.
  EXPECT_TRUE(text.contains(QRegularExpression("24\\.04\\.05\\s+12\\s"))) << text.toStdString();
  // The rows print in the order they were written: by day within a ledger.
  EXPECT_LT(text.indexOf("24.04.05"), text.indexOf("24.04.10"));
  EXPECT_LT(text.indexOf("24.04.10"), text.indexOf("24.05.20"));
  // 501 has no carry and no line: no page of its own.
  EXPECT_FALSE(text.contains(QString::fromUtf8("科目：501"))) << text.toStdString();
  EXPECT_EQ(PdfPages(pdf_), 5);
  EXPECT_TRUE(s->cmdDataHyoji->isEnabled());

  // Preview: a window of its own, the screen stays.
  Press(s, Qt::Key_R);
  EXPECT_EQ(quilbo::testing::VisiblePreviews(), 1);
  EXPECT_TRUE(s->isVisible());

  s->cmdQuestion->click();
  ASSERT_EQ(boxes_.seen().size(), 1u);
  EXPECT_EQ(boxes_.seen()[0].icon, ui::Icon::Information);
  EXPECT_TRUE(boxes_.seen()[0].text.startsWith("把录入的交易内容作为总账打印。\n用A4纸打印。"));

  // X leaves and brings the menu back.
  QPointer<prtSoukanjoMotocho> alive(s);
  Press(s, Qt::Key_X);
  QApplication::processEvents();
  EXPECT_TRUE(menu_.isVisible());
  const QWidget* left = alive.data();
  EXPECT_TRUE(!left || !left->isVisible());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LedgerScreens, RangeCheckOrdersAccountsByTheirCodeText) {
  conn().exec("UPDATE T_KANJO SET KMCODE = '21' WHERE KOCODE = '251'");
  struct Case {
    bool subLedger;
    const char *month1, *month2, *account1, *account2;
    const char* box;         // the refusal, or nullptr when the ledger prints
    QStringList kmcodes;     // the ledgers printed
  };
  const Case cases[] = {
      {false, "2024年5月", "2024年4月", "", "", "指定的对象年月出现错误。\n请重新选择一次。", {}},
      {false, "", "", "401 销售收入", "102 银行存款", "科目的指定出现错误。\n请重新选择一次。", {}},
      {true, "", "", "401 销售收入", "102 银行存款", "指定的科目出现错误\n请重新选择一次", {}},
      // "21" follows "201" as text: 102..21 is a valid range, 21..102 is not.
      {false, "2024年4月", "2024年4月", "102 银行存款", "21 通信费", nullptr, {"102", "201", "21"}},
      {false, "", "", "21 通信费", "102 银行存款", "科目的指定出现错误。\n请重新选择一次。", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account1) + ".." + c.account2 + " " + c.month1 + ".." + c.month2);
    LedgerScreen* s = c.subLedger ? static_cast<LedgerScreen*>(open<prtSoukanjoHojoMotocho>())
                                  : static_cast<LedgerScreen*>(open<prtSoukanjoMotocho>());
    QFile::remove(pdf_);
    boxes_.clear();
    conn().exec("DELETE FROM T_SKANMT_OUT");
    Choose(s->cmbTaisyoNenTuki1, c.month1);
    Choose(s->cmbTaisyoNenTuki2, c.month2);
    Choose(s->cmbTaisyoKamoku1, c.account1);
    Choose(s->cmbTaisyoKamoku2, c.account2);
    s->cmdInsatu->click();
    if (c.box) {
      EXPECT_EQ(boxes_.texts(), QStringList{c.box});
      EXPECT_FALSE(printed());
    } else {
      EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();
      EXPECT_TRUE(printed());
      EXPECT_EQ(column("SELECT DISTINCT KMCODE FROM T_SKANMT_OUT ORDER BY rowid"), c.kmcodes);
    }
    s->close();
    QApplication::processEvents();
  }
}

TEST_F(LedgerScreens, NothingToPrint) {
  prtSoukanjoMotocho* s = open<prtSoukanjoMotocho>();
  // 502 in May: a ledger account with carry 0 and no line.
  Choose(s->cmbTaisyoNenTuki1, "2024年5月");
  Choose(s->cmbTaisyoNenTuki2, "2024年5月");
  Choose(s->cmbTaisyoKamoku1, "502 通信费");
  Choose(s->cmbTaisyoKamoku2, "502 通信费");
  s->cmdInsatu->click();
  EXPECT_EQ(boxes_.texts(), QStringList{"没有符合条件的数据。"});
  // 501: no ledger account at all; nothing printed and no box.
  boxes_.clear();
  Choose(s->cmbTaisyoKamoku1, "501 办公费");
  Choose(s->cmbTaisyoKamoku2, "501 办公费");
  s->cmdInsatu->click();
  EXPECT_TRUE(boxes_.texts().isEmpty());
  EXPECT_FALSE(printed());
  EXPECT_FALSE(s->cmdDataHyoji->isEnabled());
}

TEST_F(LedgerScreens, AccountViewBuildsTheFirstAccountAndOpensTheCorrectionList) {
  prtSoukanjoMotocho* s = open<prtSoukanjoMotocho>();
  Choose(s->cmbTaisyoKamoku1, "102 银行存款");
  Choose(s->cmbTaisyoKamoku2, "401 销售收入");
  ASSERT_FALSE(s->cmdDataHyoji->isEnabled());
  Press(s, Qt::Key_D);  // answered although the button is disabled
  EXPECT_EQ(listOpenedFrom_, QStringList{"prtSoukanjoMotocho"});
  EXPECT_EQ(subLedgerChosen_, QList<bool>{false});
  EXPECT_EQ(s->cmbTaisyoKamoku2->currentText(), "102 银行存款");
  EXPECT_EQ(column("SELECT DISTINCT KMCODE FROM T_SKANMT_OUT"), QStringList{"102"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SKANMT_OUT"), 4);  // carry and three lines of the year so far
  EXPECT_FALSE(printed());
  EXPECT_FALSE(s->isVisible());

  // Back from the list: a later print prints the range now shown.
  s->show();
  s->cmdInsatu->click();
  ASSERT_TRUE(printed());
  EXPECT_TRUE(printedText().contains(QString::fromUtf8("科目：102 银行存款")));
  EXPECT_FALSE(printedText().contains(QString::fromUtf8("科目：401")));
  EXPECT_TRUE(boxes_.texts().isEmpty());
}

TEST_F(LedgerScreens, SubLedgerPrintsOneLedgerPerSubAccount) {
  prtSoukanjoHojoMotocho* s = open<prtSoukanjoHojoMotocho>();
  EXPECT_EQ(s->windowTitle(), "测试商店 — 第 3 期 — 辅助账");
  Choose(s->cmbTaisyoNenTuki1, "2024年4月");
  Choose(s->cmbTaisyoNenTuki2, "2024年5月");
  Press(s, Qt::Key_P);
  ASSERT_TRUE(printed());
  const QString text = printedText();
  for (const char* expected :
       {"辅 助 账", "测试商店", "2024年4月 ～ 2024年5月", "辅助科目：1 工商银行（102 银行存款）",
        "辅助科目：1 甲公司（201 应付账款）", "辅助科目：2 建设银行（102 银行存款）", "结转余额", "3,000.00",
        "5,300.00", "2,500.00", "1,500.00", "存入银行", "101 现金", "2 建设银行"})
    EXPECT_TRUE(Squeezed(text).contains(Squeezed(QString::fromUtf8(expected)))) << expected << "\n" << text.toStdString();
  EXPECT_EQ(PdfPages(pdf_), 3);
  // The sub-ledger's totals refresh makes the sub-account totals current.
  EXPECT_EQ(column("SELECT DISTINCT SYORIFLGH FROM T_TUKISIME WHERE CID = '51' AND DATEYM <= '2024/05'"),
            QStringList{"1"});

  // The account view rebuilds the general ledger only; the list shows the
  // sub-ledger as last printed.
  const qint64 subRows = count("SELECT COUNT(*) FROM T_SKANSUBMT_OUT");
  ASSERT_TRUE(s->cmdDataHyoji->isEnabled());
  s->cmdDataHyoji->click();
  EXPECT_EQ(listOpenedFrom_, QStringList{"prtSoukanjoHojoMotocho"});
  EXPECT_EQ(subLedgerChosen_, QList<bool>{true});
  EXPECT_EQ(column("SELECT DISTINCT KMCODE FROM T_SKANMT_OUT"), QStringList{"101"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SKANSUBMT_OUT"), subRows);
  EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();
  EXPECT_TRUE(errors.isEmpty());
}

// Every account the day sheet accepts can be chosen, the profit-distribution
// accounts (355, 356) included; what is booked there is printed when chosen.
TEST_F(LedgerScreens, BookableProfitDistributionAccountsAreListed) {
  conn().exec("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, SIYOU) "
              "VALUES ('355', '873', '提取法定盈余公积', '0', '0', 'Y')");
  prtSoukanjoMotocho* s = open<prtSoukanjoMotocho>();
  EXPECT_TRUE(Items(s->cmbTaisyoKamoku1).contains("873 提取法定盈余公积"));
  EXPECT_TRUE(Items(s->cmbTaisyoKamoku2).contains("873 提取法定盈余公积"));
}
