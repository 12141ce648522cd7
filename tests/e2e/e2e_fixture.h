#pragma once
// The program as the user meets it: every screen linked as the program links
// them, the main window started on a fresh database file, and the retail set
// "零售业" prepared with its fiscal year 2024 and an opening cash balance of
// 1,000.00, as if its books record and opening balances had been entered
// before. Today is 2024/02/02. Reports print to a PDF file.
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include "books/screens/prtSoukanjoMotocho.h"
#include "entry/screens/InpSokkoSiwake.h"
#include "fixtures/printed_pdf.h"
#include "link_check.h"
#include "link_screens.h"
#include "platform/core/clock.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/sheet_grid.h"
#include "shell/screens/InOutMenu.h"
#include "shell/shell_fixture.h"
#include "widgets/driving.h"

namespace quilbo::testing {

class EndToEnd : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Clock::setToday(QDate(2024, 2, 2));
    Prepare(QStringLiteral(
        "UPDATE T_COMP_MAIN SET KISYU = '2024/01/01', KIMATU = '2024/12/31', SIINLDAY = '2024/12/31', "
        "KISYUM = '2024/01', PKISYU = '2024年01月01日', PKIMATU = '2024年12月31日' WHERE CID = '02'"));
    // The set's own chart rows with the opening balance of the cash account.
    Prepare(QStringLiteral(
        "INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN, RATE) "
        "SELECT '02', KOCODE, KMCODE, KANNAME, CASE KOCODE WHEN '004' THEN 10000000 ELSE 0 END, JUN, SIYOU, AICODE, "
        "HOJOSET, KISYUMKBN, 0 FROM MT_KANJO"));
    pdf_ = t.folder() + QStringLiteral("ledger.pdf");
    report::SetPrintFileForTests(pdf_);
    // As the program does before its main window loads: every screen
    // linked, and checked.
    LinkAllScreens();
    ASSERT_EQ(MissingLinks().join(QStringLiteral(", ")).toStdString(), "");
  }
  void TearDown() override {
    books::SetCorrectionListOpener({});
    report::SetPrintFileForTests(QString());
    ShellTest::TearDown();
    Clock::setToday(QDate());
  }

  // Starts the main window and chooses the retail set in its set list.
  void StartOnRetailSet() {
    Start();
    test::ShowActive(*menu);
    QTest::keyClick(menu->controlsForTests().cmbRuzuziData, Qt::Key_Down);
    Settle();
    ASSERT_EQ(menu->controlsForTests().cmbRuzuziData->currentText(), QStringLiteral("零售业")) << Boxes().toStdString();
    ASSERT_EQ(quilbo::Run().CurrentCID, QStringLiteral("02"));
    ASSERT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  }

  void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
  }

  // The main window's "日间结算": the day sheet, active.
  entry::InpSokkoSiwake* OpenDaySheet() {
    Click(menu->controlsForTests().cmdSokkoInp);
    auto* day = ui::Screen::find<entry::InpSokkoSiwake>();
    EXPECT_NE(day, nullptr) << Boxes().toStdString();
    if (!day) return nullptr;
    EXPECT_TRUE(day->isLoaded());
    EXPECT_FALSE(menu->isVisible());
    test::ShowActive(*day);
    return day;
  }

  // The main window's "账簿管理", then the ledger menu's "3) 总账".
  books::prtSoukanjoMotocho* OpenGeneralLedger() {
    Click(menu->controlsForTests().cmdInOutsyori);
    auto* books = ui::Screen::find<shell::InOutMenu>();
    EXPECT_NE(books, nullptr) << Boxes().toStdString();
    if (!books) return nullptr;
    EXPECT_TRUE(books->isVisible());
    EXPECT_FALSE(menu->isVisible());
    Click(books->cmdSoukanjo);
    auto* ledger = ui::Screen::find<books::prtSoukanjoMotocho>();
    EXPECT_NE(ledger, nullptr) << Boxes().toStdString();
    if (!ledger) return nullptr;
    EXPECT_TRUE(ledger->isVisible());
    EXPECT_FALSE(books->isVisible());
    test::ShowActive(*ledger);
    return ledger;
  }

  // From the main window: today's receipts 500 and 250.50 typed into the
  // day sheet and saved, and back to the main window.
  void TypeInTheDay() {
    entry::InpSokkoSiwake* day = OpenDaySheet();
    ASSERT_NE(day, nullptr);
    TypeInto(day->spdSS1, 1, 2, QStringLiteral("500"));
    TypeInto(day->spdSS1, 2, 2, QStringLiteral("250.5"));
    Click(day->cmdTouroku);
    Click(day->cmdBack);
    ASSERT_TRUE(menu->isVisible()) << Boxes().toStdString();
  }

  // The day sheet just opened by a correction on the day typed in first
  // (2024/02/02, voucher 00033, receipts 500 and 250.50): it shows that day
  // alone; its second receipt becomes 300 and the day is saved.
  entry::InpSokkoSiwake* CorrectTheSecondReceipt(QWidget* opener) {
    auto* day = ui::Screen::find<entry::InpSokkoSiwake>();
    EXPECT_NE(day, nullptr) << Boxes().toStdString();
    if (!day) return nullptr;
    EXPECT_TRUE(day->isLoaded());
    EXPECT_FALSE(opener->isVisible());
    EXPECT_EQ(quilbo::Run().MinDenCode, QStringLiteral("00033"));
    EXPECT_EQ(quilbo::Run().MaxDenCode, QStringLiteral("00033"));
    EXPECT_EQ(day->txtSyoriNen->dateText(), QStringLiteral("2024/02/02"));
    EXPECT_EQ(day->spdSS1->text(2, 2), QStringLiteral("250.50"));
    test::ShowActive(*day);
    TypeInto(day->spdSS1, 2, 2, QStringLiteral("300"));
    boxes.clear();
    Click(day->cmdTouroku);
    EXPECT_EQ(Boxes(), QStringLiteral("数据保存成功。"));
    return day;
  }

  // Types into a grid cell and leaves it with Enter, as the user does.
  static void TypeInto(ui::SheetGrid* grid, int row, int col, const QString& text) {
    grid->setFocus();
    grid->setActiveCell(row, col);
    test::Type(text);
    test::Press(Qt::Key_Return);
  }

  // Moves a drop-down list with the arrow keys until it shows the text.
  static void ChooseByKeys(QComboBox* list, const QString& text) {
    test::Focus(*list);
    for (int i = 0; i <= list->count() && list->currentText() != text; ++i) test::Press(Qt::Key_Down);
    ASSERT_EQ(list->currentText(), text);
  }

  // The printed PDF's text, page by page.
  QStringList PrintedPages() const {
    return PdfText(pdf_).split(u'\f', Qt::SkipEmptyParts);
  }
  // The page of the account's ledger ("科目：101 现金"), blanks squeezed.
  QString LedgerPage(const QString& account) const {
    for (const QString& page : PrintedPages())
      if (Squeezed(page).contains(Squeezed(QStringLiteral("科目：") + account))) return page;
    return QString();
  }
  // pdftotext puts blanks between some Chinese characters.
  static QString Squeezed(QString s) { return s.remove(QRegularExpression(QStringLiteral("[ \\t]"))); }

  static Money Amt(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

  QString LastBox() const { return boxes.seen().empty() ? QString() : boxes.seen().back().text; }

  QString pdf_;
};

}  // namespace quilbo::testing
