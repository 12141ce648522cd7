// The journal-book screen driven offscreen: its lists, the range check and
// its refusals, print to a PDF file, preview, the correction that hands the
// range to the day sheet, and the lists read again when the screen is shown
// again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "books/screens/prtSiwakeNikki.h"
#include "ledger_book_fixture.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"
#include "report/report_fixture.h"
#include "screen_links/screen_links.h"
#include "widgets/driving.h"

using namespace quilbo;
using books::prtSiwakeNikki;
using quilbo::testing::Squeezed;

namespace {

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i) + "=" + c->itemData(i).toString();
  return out;
}

void Choose(QComboBox* c, const QString& text) { c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text)); }

const QString kRefusedOrder = QStringLiteral("凭证编号或者凭证日期指定错误。\n请重新选择一次。");
const QString kGone = QStringLiteral("这个凭证不存在。\n请重新选择一次。");

}  // namespace

class JournalScreen : public quilbo::testing::LedgerBookTest {
 protected:
  void SetUp() override {
    LedgerBookTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 3 期";
    ui::SetCurrentSetNameSource([this] { return setName_; });
    pdf_ = db_->folder() + "journal.pdf";
    report::SetPrintFileForTests(pdf_);
    // The day sheet as a stand-in: it records the range it is given and
    // hides its opener, as the day sheet does.
    shell::LinkScreen(shell::screens::InpSokkoSiwake, [this](QWidget* opener, ui::OpenerMode) -> QWidget* {
      daySheetOpened_ << quilbo::Run().MinDenCode + ".." + quilbo::Run().MaxDenCode;
      opener->hide();
      return opener;
    });
    menu_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<prtSiwakeNikki*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    shell::LinkScreen(shell::screens::InpSokkoSiwake, {});
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    LedgerBookTest::TearDown();
  }

  prtSiwakeNikki* open() {
    prtSiwakeNikki* s = ui::Screen::open<prtSiwakeNikki>(&menu_);
    EXPECT_TRUE(s->isLoaded());
    EXPECT_FALSE(menu_.isVisible());
    return s;
  }
  void closeScreen(prtSiwakeNikki* s) {
    s->close();
    QApplication::processEvents();
  }

  bool printed() const { return QFile::exists(pdf_); }
  QString printedText() const { return quilbo::testing::PdfText(pdf_); }
  // The vouchers printed, as DENNO|DENMENO.
  QStringList printedLines() { return column("SELECT DENNO || '|' || DENMENO FROM T_SIALL_OUT ORDER BY rowid"); }

  QWidget menu_;
  QString pdf_;
  QString setName_ = QStringLiteral("测试商店");
  QStringList daySheetOpened_;
  ui::MessageRecorder boxes_;
};

TEST_F(JournalScreen, ListsTheVouchersAndPrintsTheChosenRange) {
  prtSiwakeNikki* s = open();
  EXPECT_EQ(s->windowTitle(), "测试商店 — 第 3 期 — 日记账");
  const QStringList vouchers = {"2024/04/05=12", "2024/04/10=13", "2024/05/03=14", "2024/05/20=15", "2024/05/25=16"};
  EXPECT_EQ(Items(s->cmbTaisyoHizuke1), vouchers);
  EXPECT_EQ(Items(s->cmbTaisyoHizuke2), vouchers);
  EXPECT_EQ(s->cmbTaisyoHizuke1->currentIndex(), -1);
  EXPECT_EQ(s->cmbTaisyoHizuke2->currentIndex(), -1);

  // Nothing chosen: the first voucher to the last.
  QTest::keyClick(s, Qt::Key_P);
  ASSERT_TRUE(printed()) << boxes_.texts().join(", ").toStdString();
  EXPECT_EQ(s->cmbTaisyoHizuke1->currentText(), "2024/04/05");
  EXPECT_EQ(s->cmbTaisyoHizuke2->currentText(), "2024/05/25");
  const QString text = printedText();
  for (const char* expected :
       {"日 记 账", "测试商店", "2024/04/05 ～ 2024/05/25", "凭证号 12 ～ 16", "102 银行存款", "1 工商银行",
        "201 应付账款", "1 甲公司", "2 建设银行", "现金销售", "800.25", "2,000.00", "第 1 页 / 共 1 页"})
    EXPECT_TRUE(Squeezed(text).contains(Squeezed(QString::fromUtf8(expected))))
        << expected << "\n" << text.toStdString();
  // Two-digit years, voucher numbers without their zeros, vouchers in order.
  EXPECT_TRUE(text.contains(QRegularExpression("24\\.04\\.05\\s+12\\s"))) << text.toStdString();
  EXPECT_LT(text.indexOf("24.04.10"), text.indexOf("24.05.03"));
  EXPECT_EQ(quilbo::testing::PdfPages(pdf_), 1);

  // Preview: a window of its own; the screen stays.
  QTest::keyClick(s, Qt::Key_R);
  int previews = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<report::ReportPreview*>(w) && w->isVisible()) ++previews;
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(s->isVisible());

  s->cmdQuestion->click();
  ASSERT_EQ(boxes_.seen().size(), 1u);
  EXPECT_EQ(boxes_.seen()[0].icon, ui::Icon::Information);
  EXPECT_EQ(boxes_.seen()[0].title, "Quilbo");
  EXPECT_EQ(boxes_.seen()[0].text, "把录入的交易内容作为日记账打印出来。\n用A4纸打印。\n"
                                   "在下拉框中选择日期，单击“打印预览”就会显示日记账一览表。");

  // X leaves and brings the menu back.
  QPointer<prtSiwakeNikki> alive(s);
  QTest::keyClick(s, Qt::Key_X);
  QApplication::processEvents();
  EXPECT_TRUE(menu_.isVisible());
  const QWidget* left = alive.data();
  EXPECT_TRUE(!left || !left->isVisible());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
  EXPECT_TRUE(daySheetOpened_.isEmpty());
}

TEST_F(JournalScreen, RangeDefaultsAndRefusals) {
  struct Case {
    const char* name;
    const char* before;  // SQL run before the screen opens
    const char *first, *last;
    const char* after;   // SQL run once the range is chosen
    Qt::Key key;
    QString box;         // the refusal, or empty
    QStringList lines;   // the lines printed (when no refusal)
  };
  const char* noLines =
      "INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE) VALUES "
      "('51', '00006', '00017', '2024/05/30', '2024/05/30', '0', 0, 0, 0), "
      "('51', '00007', '00018', '2024/05/31', '2024/05/31', '0', 0, 0, 0)";
  const Case cases[] = {
      {"only the last chosen", "", "", "2024/04/10", "", Qt::Key_P, {}, {"12|001", "13|001", "13|002"}},
      {"only the first chosen", "", "2024/05/20", "", "", Qt::Key_P, {}, {"15|001", "16|001"}},
      {"first after last", "", "2024/05/03", "2024/04/10", "", Qt::Key_P, kRefusedOrder, {}},
      {"first after last, correction", "", "2024/05/03", "2024/04/10", "", Qt::Key_E, kRefusedOrder, {}},
      {"days never saved", noLines, "2024/05/30", "2024/05/31", "", Qt::Key_R, "没有符合条件的数据。", {}},
      {"days never saved, correction", noLines, "2024/05/30", "", "", Qt::Key_E, "没有符合条件的数据。", {}},
      {"a set without vouchers", "DELETE FROM T_SIWAKE", "", "", "", Qt::Key_P, "凭证类别不存在。", {}},
      {"a set without vouchers, preview", "DELETE FROM T_SIWAKE", "", "", "", Qt::Key_R, "凭证类别不存在。", {}},
      {"a set without vouchers, correction", "DELETE FROM T_SIWAKE", "", "", "", Qt::Key_E, "凭证类别不存在。", {}},
      {"last voucher removed since the lists were read", "", "", "2024/05/25",
       "DELETE FROM T_SIWAKE WHERE DENCODE = '00005'", Qt::Key_P, kGone, {}},
      {"first voucher removed, correction", "", "2024/04/05", "", "DELETE FROM T_SIWAKE WHERE DENCODE = '00001'",
       Qt::Key_E, kGone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.before) conn().exec(c.before);
    // The print table holds an earlier book: a refusal leaves it.
    conn().exec("DELETE FROM T_SIALL_OUT");
    conn().exec("INSERT INTO T_SIALL_OUT (CID, DENNO, DENMENO) VALUES ('51', '99', '001')");
    QFile::remove(pdf_);
    boxes_.clear();
    daySheetOpened_.clear();
    prtSiwakeNikki* s = open();
    Choose(s->cmbTaisyoHizuke1, c.first);
    Choose(s->cmbTaisyoHizuke2, c.last);
    if (*c.after) conn().exec(c.after);
    QTest::keyClick(s, c.key);
    if (!c.box.isEmpty()) {
      ASSERT_EQ(boxes_.seen().size(), 1u) << boxes_.texts().join(", ").toStdString();
      EXPECT_EQ(boxes_.seen()[0].text, c.box);
      EXPECT_EQ(boxes_.seen()[0].icon, ui::Icon::Exclamation);
      EXPECT_FALSE(printed());
      EXPECT_EQ(printedLines(), QStringList{"99|001"});
      EXPECT_TRUE(daySheetOpened_.isEmpty());
      EXPECT_TRUE(s->isVisible());
    } else {
      EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();
      EXPECT_TRUE(printed());
      EXPECT_EQ(printedLines(), c.lines);
    }
    // The lists were read again: the removed voucher is no longer offered.
    if (c.box == kGone) { EXPECT_EQ(s->cmbTaisyoHizuke1->count(), 4); }
    closeScreen(s);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    // Back to the fixture's vouchers for the next case.
    conn().exec("DELETE FROM T_SIWAKE");
    for (const auto& [den, day] : days_)
      conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE) "
                  "VALUES ('51', ?, ?, ?, ?, '1', 0, 0, 0)",
                  {den, QString("%1").arg(den.toInt() + 11, 5, 10, QChar('0')), day, day});
  }
}

TEST_F(JournalScreen, ADayTypedIntoAListIsChosenOnlyWhenTheListHoldsIt) {
  prtSiwakeNikki* s = open();
  test::ShowActive(*s);
  QComboBox* list = s->cmbTaisyoHizuke1;
  Choose(list, "2024/04/10");
  test::Focus(*list);
  const struct {
    const char* typed;
    const char* chosen;
    bool refused;
  } cases[] = {
      {"2024/05/25", "2024/05/25", false},
      {"2024/04/31", "2024/05/25", true},  // April has no 31st
      {"2026/02/30", "2024/05/25", true},  // no such day at all
      {"2024/05/2", "2024/05/20", false},  // the first entry the typing begins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.clear();
    // A pause longer than the keyboard's: a new day is typed.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(list, QString::fromLatin1(c.typed));
    EXPECT_EQ(list->currentText(), QString::fromLatin1(c.chosen));
    if (c.refused) {
      ASSERT_EQ(boxes_.seen().size(), 1u) << boxes_.texts().join(", ").toStdString();
      EXPECT_EQ(boxes_.seen()[0].text, QStringLiteral("输入的日期不在列表中。\n请重新选择一次。"));
      EXPECT_EQ(boxes_.seen()[0].icon, ui::Icon::Exclamation);
    } else {
      EXPECT_TRUE(boxes_.seen().empty()) << boxes_.texts().join(", ").toStdString();
    }
  }
  closeScreen(s);
}

TEST_F(JournalScreen, CorrectionHandsTheRangeToTheDaySheet) {
  // The day sheet opens on voucher keys; these vouchers carry numbers equal
  // to their keys, as the system makes them.
  conn().exec("UPDATE T_SIWAKE SET DENNO = DENCODE");
  prtSiwakeNikki* s = open();
  QTest::keyClick(s, Qt::Key_E);  // nothing chosen: every voucher
  EXPECT_EQ(daySheetOpened_, QStringList{"00001..00005"});
  EXPECT_FALSE(s->isVisible());
  EXPECT_FALSE(menu_.isVisible());
  EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();

  // Shown again by the menu: the same screen with its choices.
  daySheetOpened_.clear();
  EXPECT_EQ(ui::Screen::open<prtSiwakeNikki>(&menu_), s);
  Choose(s->cmbTaisyoHizuke1, "2024/04/10");
  Choose(s->cmbTaisyoHizuke2, "2024/05/03");
  s->cmdSyusei->click();
  EXPECT_EQ(daySheetOpened_, QStringList{"00002..00003"});

  // A last voucher whose number is not a voucher key: the day sheet could
  // not open on it.
  daySheetOpened_.clear();
  conn().exec("UPDATE T_SIWAKE SET DENNO = '00007' WHERE DENCODE = '00003'");
  ui::Screen::open<prtSiwakeNikki>(&menu_);
  ASSERT_EQ(s->cmbTaisyoHizuke2->currentIndex(), -1);  // its number changed: no longer the voucher chosen
  Choose(s->cmbTaisyoHizuke2, "2024/05/03");
  s->cmdSyusei->click();
  EXPECT_EQ(boxes_.texts(), QStringList{kGone});
  EXPECT_TRUE(daySheetOpened_.isEmpty());
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(JournalScreen, ShownAgainTheListsBelongToTheSetAndItsDays) {
  prtSiwakeNikki* s = open();
  Choose(s->cmbTaisyoHizuke1, "2024/04/10");
  Choose(s->cmbTaisyoHizuke2, "2024/05/20");
  // Hidden while the day sheet is open; a new day is created meanwhile.
  s->hide();
  menu_.show();
  Voucher("00006", "00017", "2024/05/28");
  Line("00006", "001", "004", "", "201", "", "66", "新的一天");
  ASSERT_EQ(ui::Screen::open<prtSiwakeNikki>(&menu_), s);
  EXPECT_EQ(s->cmbTaisyoHizuke1->count(), 6);
  EXPECT_EQ(s->cmbTaisyoHizuke2->itemText(5), "2024/05/28");
  EXPECT_EQ(s->cmbTaisyoHizuke1->currentText(), "2024/04/10");
  EXPECT_EQ(s->cmbTaisyoHizuke2->currentText(), "2024/05/20");
  Choose(s->cmbTaisyoHizuke2, "2024/05/28");
  s->cmdInsatu->click();
  EXPECT_EQ(printedLines().last(), "17|001");

  // Hidden again; the user switches to another set of books.
  s->hide();
  menu_.show();
  quilbo::Run().CurrentCID = "52";
  quilbo::Run().PeriodLabel = "2024年度";
  setName_ = QStringLiteral("第二家店");
  conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE) VALUES "
              "('52', '00001', '00001', '2024/01/01', '2024/01/01', '1', 0, 0, 0), "
              "('52', '00002', '00002', '2024/04/10', '2024/04/10', '1', 0, 0, 0)");
  conn().exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KSKOCODE, KRKIN, KSKIN, "
              "TEKIYO) VALUES ('00002', '001', '52', '2024/04/10', '2024/04', '1', '004', '201', 10000, 10000, '二店')");
  ASSERT_EQ(ui::Screen::open<prtSiwakeNikki>(&menu_), s);
  EXPECT_EQ(s->windowTitle(), "第二家店 — 2024年度 — 日记账");
  EXPECT_EQ(Items(s->cmbTaisyoHizuke1), (QStringList{"2024/01/01=1", "2024/04/10=2"}));
  // "2024/04/10" is a day of both sets, but not the voucher chosen before.
  EXPECT_EQ(s->cmbTaisyoHizuke1->currentIndex(), -1);
  EXPECT_EQ(s->cmbTaisyoHizuke2->currentIndex(), -1);
  s->cmdInsatu->click();
  EXPECT_EQ(column("SELECT CID || '|' || DENNO || '|' || TEKIYO FROM T_SIALL_OUT"), QStringList{"52|2|二店"});
  EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}
