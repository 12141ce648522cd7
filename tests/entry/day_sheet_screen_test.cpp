// The day sheet driven offscreen through its real widgets, opened from the
// main window as the user opens it.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>

#include "entry/screens/InpSokkoSiwake.h"
#include "fixtures/held_file_answers.h"
#include "fixtures/other_program.h"
#include "ledger/amount_range.h"
#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/db/file_problem.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/sheet_grid.h"
#include "shell/screens/InOutMenu.h"
#include "shell/screens/Manyual.h"
#include "shell/shell_fixture.h"
#include "widgets/driving.h"

using namespace quilbo;
using entry::InpSokkoSiwake;
using quilbo::testing::Settle;
using test::Press;
using test::Type;

namespace {

const QString kSaved = QStringLiteral("数据保存成功。");

class DaySheet : public quilbo::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Clock::setToday(QDate(2024, 4, 3));
    // The household set with its fiscal year set.
    Prepare(QStringLiteral("UPDATE T_COMP_MAIN SET KISYU = '2024/04/01', KIMATU = '2025/03/31', "
                           "SIINLDAY = '2025/03/31', KISYUM = '2024/04' WHERE CID = '01'"));
    shell::LinkScreen<InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
  }
  void TearDown() override {
    ShellTest::TearDown();
    Clock::setToday(QDate());
  }

  // The main window's "日间结算".
  InpSokkoSiwake* OpenFromMenu() {
    QTest::mouseClick(menu->controlsForTests().cmdSokkoInp, Qt::LeftButton);
    auto* s = ui::Screen::find<InpSokkoSiwake>();
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    EXPECT_TRUE(s->isLoaded());
    test::ShowActive(*s);
    return s;
  }

  // Types into a cell and leaves it with Enter, as the user does.
  static void TypeInto(ui::SheetGrid* grid, int row, int col, const QString& text) {
    grid->setFocus();
    grid->setActiveCell(row, col);
    Type(text);
    Press(Qt::Key_Return);
  }
  // Opens a list cell and moves down its items.
  static void Choose(ui::SheetGrid* grid, int row, int col, int downs) {
    grid->setFocus();
    grid->setActiveCell(row, col);
    Press(Qt::Key_F2);
    for (int i = 0; i < downs; ++i) Press(Qt::Key_Down);
    Press(Qt::Key_Return);
  }
  void Click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
  }
  QString LastBox() const { return boxes.seen().empty() ? QString() : boxes.seen().back().text; }
};

// Leaving, the day sheet brings back the window it was opened from through
// the screen links: what is linked under the opener's name comes back, and
// nothing else.
TEST_F(DaySheet, LeavingBringsBackTheOpenerLinkedUnderItsName) {
  Start();
  QStringList returns;
  for (const QString& name : {shell::screens::MainMenu, shell::screens::InOutMenu})
    shell::LinkScreen(name, [&returns, name](QWidget*, ui::OpenerMode) -> QWidget* {
      returns << name;
      return nullptr;
    });
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  Click(s->cmdBack);
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_EQ(returns, QStringList({shell::screens::MainMenu}));
  EXPECT_FALSE(menu->isVisible());

  shell::InOutMenu* ledgerMenu = shell::ShowInOutMenu();
  test::ShowActive(*ledgerMenu);
  Click(ledgerMenu->cmdInpSokko);
  s = ui::Screen::find<InpSokkoSiwake>();
  ASSERT_NE(s, nullptr);
  test::ShowActive(*s);
  Click(s->cmdBack);
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_EQ(returns, QStringList({shell::screens::MainMenu, shell::screens::InOutMenu}));
  EXPECT_FALSE(ledgerMenu->isVisible());
}

TEST_F(DaySheet, ReceiptsSavedAreFoundAgainAfterMovingAndReopening) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("家庭账簿 — 2024年度 — 日间结算"));
  // The vouchers up to today were made; the newest day is shown.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '01'"), 3);
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/03");
  EXPECT_FALSE(s->numRate->isVisibleTo(s));
  EXPECT_EQ(s->spdSS3->maxRows(), 2);

  Click(s->cmdZenjitu);
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  TypeInto(s->spdSS1, 1, 2, "1500");
  test::Commit(QStringLiteral("货款"));
  Press(Qt::Key_Return);
  TypeInto(s->spdSS2, 1, 2, "200");
  EXPECT_EQ(s->txtSyunyuGokei->value(), Money::fromUnits(1500));
  EXPECT_EQ(s->txtSiireGokei->value(), Money::fromUnits(200));
  EXPECT_EQ(s->txtHonjituRieki->value(), Money::fromUnits(1300));
  EXPECT_EQ(s->txtHonjituZandaka->value(), Money::fromUnits(1300));
  EXPECT_TRUE(s->dayEdited());

  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), kSaved);
  EXPECT_FALSE(s->dayEdited());

  // The next day opens with the closing balance; no question, the day was saved.
  boxes.clear();
  Click(s->cmdYokujitu);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/03");
  EXPECT_EQ(s->txtZenjituZandaka->value(), Money::fromUnits(1300));
  EXPECT_EQ(s->spdSS1->text(1, 2), "0.00");
  // Today is the last day there is.
  Click(s->cmdYokujitu);
  EXPECT_EQ(LastBox(), QStringLiteral("选择的日期是将来时，数据不存在。\r\n"));
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/03");

  Click(s->cmdZenjitu);
  EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");
  EXPECT_EQ(s->spdSS1->text(1, 3), QStringLiteral("货款"));
  EXPECT_EQ(s->spdSS2->text(1, 2), "200.00");

  // Help hides the day sheet until it is closed.
  Click(s->cmdQuestion);
  auto* help = ui::Screen::find<shell::Manyual>();
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(s->isVisible());
  help->close();
  Settle();
  EXPECT_TRUE(s->isVisible());

  // Leaving shows the main window; opening again finds everything.
  Click(s->cmdBack);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '01'"), 3);
  EXPECT_EQ(s->txtZenjituZandaka->value(), Money::fromUnits(1300));
  Click(s->cmdZenjitu);
  EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");
  EXPECT_EQ(s->txtHonjituZandaka->value(), Money::fromUnits(1300));

  // Clearing the day, after its question, empties it and the next day opens at 0 again.
  boxes.clear();
  boxes.answerNext(ui::Answer::Ok);
  Click(s->cmdDelete);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(boxes.seen()[0].defaultButton, ui::Answer::Cancel);
  EXPECT_EQ(s->spdSS1->text(1, 2), "0.00");
  EXPECT_EQ(s->spdSS1->text(1, 3), "");
  EXPECT_EQ(s->txtHonjituZandaka->value(), Money());
  EXPECT_EQ(Scalar("SELECT YDAYZAN FROM T_SIWAKE WHERE DENDAY = '2024/04/03'").toLongLong(), 0);
  Click(s->cmdDelete);
  EXPECT_EQ(LastBox(), QStringLiteral("这个凭证不存在。"));
}

// The database file made read-only while the day sheet is open: "确 定"
// says which file and what to do, saves nothing and keeps the day as typed;
// once the file can be written again the same day is saved. (The superuser
// writes whatever the mode says: SQLite's refusal is raised by a trigger.)
TEST_F(DaySheet, AReadOnlyFileAtTheSaveIsNamedAndTheDayKeptAsTyped) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  TypeInto(s->spdSS1, 1, 2, "1500");
  const QByteArray file = QFile::encodeName(t.databasePath());
  struct stat st {};
  ASSERT_EQ(::stat(file.constData(), &st), 0);
  Prepare(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON T_DAY_TORAN "
                         "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
  ASSERT_EQ(::chmod(file.constData(), 0444), 0);
  boxes.clear();
  Click(s->cmdTouroku);
  ::chmod(file.constData(), st.st_mode & 07777);
  Prepare(QStringLiteral("DROP TRIGGER refused"));
  ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
  EXPECT_EQ(boxes.seen()[0].text, db::DatabaseReadOnlyMessage(t.databasePath()));
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '01'"), 0);
  EXPECT_TRUE(s->dayEdited());
  EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");

  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), kSaved);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '01'"), 1);
}

// Another program holds the file as the day sheet opens: the sheet asks to
// try again, holding nothing while it asks (a third program writes
// meanwhile), and tried again it opens on the newest day.
TEST_F(DaySheet, AFileHeldAtTheLoadIsAskedAboutWhileOthersCanWrite) {
  Start();
  using quilbo::testing::OtherProgram;
  auto other = std::make_unique<OtherProgram>(t.databasePath());
  ASSERT_TRUE(other->held());
  QStringList asked;
  int written = -1;
  const ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& m) {
    asked << m.text;
    if (m.buttons != ui::Buttons::RetryCancel) return m.defaultButton;
    other.reset();
    OtherProgram writer(t.databasePath(), OtherProgram::Holds::Nothing);
    written = writer.run("UPDATE T_COMP_MAIN SET ZIP = ZIP;");
    return ui::Answer::Retry;
  });
  InpSokkoSiwake* s = OpenFromMenu();
  ui::SetPresenter(recorder);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
  EXPECT_TRUE(asked[0].contains(QStringLiteral("正在被其他程序使用"))) << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains(QStringLiteral("不打开日间结算"))) << asked[0].toStdString();
  EXPECT_EQ(written, SQLITE_OK);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '01'"), 3);
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/03");
}

TEST_F(DaySheet, EnterAndEscMoveFromGridToGrid) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  Press(Qt::Key_Return);  // the date box, unchanged: on to the first receipts amount
  ASSERT_EQ(QApplication::focusWidget(), s->spdSS1);
  const int last = s->spdSS1->maxRows();
  s->spdSS1->setActiveCell(last, 3);
  Press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS2);
  EXPECT_EQ(s->spdSS2->activeRow(), 1);
  EXPECT_EQ(s->spdSS2->activeCol(), 2);
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS1);
  EXPECT_EQ(s->spdSS1->activeRow(), last);
  EXPECT_EQ(s->spdSS1->activeCol(), 3);
  // Past the last payments cell lies the transfer grid; past its last cell a new row.
  s->spdSS2->setFocus();
  s->spdSS2->setActiveCell(s->spdSS2->maxRows(), 3);
  Press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS3);
  EXPECT_EQ(s->spdSS3->activeRow(), 1);
  s->spdSS3->setActiveCell(2, 7);
  Press(Qt::Key_Tab);
  EXPECT_EQ(s->spdSS3->maxRows(), 3);
  EXPECT_EQ(s->spdSS3->activeRow(), 3);
  EXPECT_FALSE(s->IsDayEdited());
}

// Mouse and keyboard as the user uses them right after the sheet opens.
TEST_F(DaySheet, TypingGoesWhereTheUserClickedAndDatesAreTakenAsTyped) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  TypeInto(s->spdSS1, 1, 2, "1500");
  Click(s->cmdTouroku);
  ASSERT_EQ(LastBox(), kSaved);
  auto clickCell = [](ui::SheetGrid* g, int row, int col) {
    const QRect cell = g->visualRect(g->model()->index(row - 1, col - 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  };

  // Focus in the date box; a click on a payments cell, "55", Esc.
  test::Focus(*s->txtSyoriNen);
  clickCell(s->spdSS2, 1, 2);
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS2);
  Type("55");
  Press(Qt::Key_Escape);
  EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");
  EXPECT_EQ(s->spdSS2->text(1, 2), "55.00");

  // An amount the cell cannot hold is refused and nothing of it is saved.
  boxes.clear();
  clickCell(s->spdSS2, 1, 2);
  Type("1000000000000000");
  Press(Qt::Key_Return);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("金额超出可输入的范围（-999,999,999,999.99 ～ 999,999,999,999.99）。")});
  EXPECT_EQ(s->spdSS2->text(1, 2), "55.00");
  clickCell(s->spdSS2, 1, 2);
  Type("1e15");
  boxes.clear();
  Click(s->cmdTouroku);  // the click ends the edit: refused, and the day is not saved
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请输入正确的金额。")});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE KIN3 <> 0"), 1);
  // The longest amount is shown whole.
  TypeInto(s->spdSS2, 1, 2, "-999999999999.99");
  EXPECT_EQ(s->spdSS2->text(1, 2), "-999,999,999,999.99");
  EXPECT_GE(s->spdSS2->colWidth(2), s->spdSS2->fontMetrics().horizontalAdvance(s->spdSS2->text(1, 2)) + 8);
  TypeInto(s->spdSS2, 1, 2, "55");

  // A click into the erased date box, then a date typed: it is taken.
  const QPoint rightEnd(s->txtSyoriNen->width() - 4, s->txtSyoriNen->height() / 2);
  auto typeDate = [&](const QString& digits) {
    test::Focus(*s->txtSyoriNen);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    QTest::mouseClick(s->txtSyoriNen, Qt::LeftButton, Qt::NoModifier, rightEnd);
    Type(digits);
    Press(Qt::Key_Tab);
    Settle();
  };
  boxes.answerNext(ui::Answer::Yes);  // leave the unsaved 55
  typeDate("20240402");
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  EXPECT_EQ(s->shownVoucher().denday, "2024/04/02");
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS1);  // left by Tab: on to the first amount

  // Impossible or half-typed dates are named, stay in the box for
  // correction (the box takes the focus back), and the shown day stays.
  const std::pair<const char*, const char*> refused[] = {
      {"20240230", "2024/02/30"}, {"20241345", "2024/13/45"}, {"202404", "2024/04/__"}};
  for (const auto& [typed, shown] : refused) {
    SCOPED_TRACE(typed);
    boxes.clear();
    typeDate(QString::fromLatin1(typed));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请正确输入凭证日期。")});
    EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Quilbo"));
    EXPECT_EQ(s->txtSyoriNen->displayText(), QString::fromLatin1(shown));
    EXPECT_EQ(QApplication::focusWidget(), s->txtSyoriNen);
    EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
    EXPECT_EQ(s->shownVoucher().denday, "2024/04/02");
  }
  // Nothing is saved while the box holds it.
  TypeInto(s->spdSS1, 1, 2, "77");
  boxes.clear();
  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), QStringLiteral("请正确输入凭证日期。"));
  EXPECT_FALSE(boxes.texts().contains(kSaved));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRKIN = 770000 OR KSKIN = 770000"), 0);
  EXPECT_EQ(s->txtSyoriNen->displayText(), "2024/04/__");
}

// The description cells of the cash grids and the transfer grid take only
// what a backup can carry back: nothing over-long, outside GBK or a control
// character is ever saved.
TEST_F(DaySheet, DescriptionCellsTakeOnlyWhatTheFilesCarry) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  const std::pair<ui::SheetGrid*, int> cells[] = {{s->spdSS1, 3}, {s->spdSS2, 3}, {s->spdSS3, 7}};
  for (const auto& [grid, col] : cells) {
    SCOPED_TRACE(grid->objectName().toStdString());
    grid->setFocus();
    grid->setActiveCell(1, col);
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid->isEditing());
    test::ExpectUnstorableTextRefused(schema::kMaxFreeTextBytes, boxes);
    test::Commit(QStringLiteral("货款"));
    Press(Qt::Key_Return);
    EXPECT_EQ(grid->text(1, col), QStringLiteral("货款"));
  }
}

TEST_F(DaySheet, UnsavedEditsAreAskedAboutUnlessTypedBack) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  TypeInto(s->spdSS1, 1, 2, "5");
  TypeInto(s->spdSS1, 1, 2, "0");
  EXPECT_TRUE(s->dayEdited());
  EXPECT_FALSE(s->IsDayEdited());
  Click(s->cmdZenjitu);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");

  TypeInto(s->spdSS1, 1, 2, "7");
  boxes.answerNext(ui::Answer::No);
  Click(s->cmdYokujitu);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("编辑过程中的数据还未确定，是要变更日期吗？\r\n"));
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(boxes.seen()[0].defaultButton, ui::Answer::Yes);
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  EXPECT_EQ(s->spdSS1->text(1, 2), "7.00");

  boxes.clear();
  boxes.answerNext(ui::Answer::No);
  Click(s->cmdBack);
  EXPECT_EQ(LastBox(), QStringLiteral("编辑过程中的数据并未被录入，立即结束可以吗？\r\n"));
  EXPECT_NE(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  Click(s->cmdBack);  // Yes, the default
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_TRUE(menu->isVisible());
  // Nothing of the unsaved day was written.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_TORAN"), 0);
}

TEST_F(DaySheet, TransferLinesWithAPatternSubAccountsAndRowDeletion) {
  Start();
  for (const char* sql : {"INSERT INTO T_HOJOKAMOKU VALUES ('01', '009', '01', '1', '工商银行', 0)",
                          "INSERT INTO T_HOJOKAMOKU VALUES ('01', '009', '02', '2', '建设银行', 0)",
                          "INSERT INTO T_SI_PATTERN VALUES ('01', '102', '203', '付货款', '支付货款', '1', '')"})
    t.connection().exec(QString::fromUtf8(sql));
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  ui::SheetGrid* g = s->spdSS3;
  // Enter leaves the date box for the first receipts amount.
  ASSERT_EQ(QApplication::focusWidget(), s->txtSyoriNen);
  Press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), s->spdSS1);
  EXPECT_EQ(s->spdSS1->activeCol(), 2);

  // The pattern fills both accounts, their keys, the sub-account list and the description.
  Choose(g, 1, 1, 1);
  EXPECT_EQ(g->text(1, 1), QStringLiteral("102203 付货款"));
  EXPECT_EQ(g->text(1, 2), QStringLiteral("102 银行存款"));
  EXPECT_EQ(g->text(1, 3), QStringLiteral("203 应付账款"));
  EXPECT_EQ(g->text(1, 8), "009");
  EXPECT_EQ(g->text(1, 9), "120");
  EXPECT_EQ(g->listItems(1, 4), (QStringList{QStringLiteral("1 工商银行"), QStringLiteral("2 建设银行")}));
  EXPECT_EQ(g->text(1, 4), QStringLiteral("1 工商银行"));
  EXPECT_EQ(g->text(1, 7), QStringLiteral("支付货款"));
  Choose(g, 1, 4, 1);
  EXPECT_EQ(g->text(1, 4), QStringLiteral("2 建设银行"));
  TypeInto(g, 1, 6, "300");

  // Row 2: cash debited, the bank credited ("101 现金" and "102 银行存款" lead the account list).
  Choose(g, 2, 2, 1);
  Choose(g, 2, 3, 2);
  EXPECT_EQ(g->text(2, 2), QStringLiteral("101 现金"));
  EXPECT_TRUE(g->listItems(2, 4).isEmpty());
  EXPECT_EQ(g->listItems(2, 5).size(), 2);
  TypeInto(g, 2, 6, "50");
  EXPECT_EQ(s->txtNyukinGokei->value(), Money::fromUnits(50));
  EXPECT_EQ(s->txtHonjituZandaka->value(), Money::fromUnits(50));

  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), kSaved);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SISYU = '1' AND KRKOCODE = '009' AND KRHOKOCODE = '02' "
                  "AND KSKOCODE = '120' AND KRKIN = 3000000 AND ptcode = '102203' AND TEKIYO = '支付货款'"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SISYU = '1' AND KRKOCODE = '004' AND KSKOCODE = '009' "
                  "AND KSHOKOCODE = '01'"),
            1);

  // Deleting row 1 moves row 2 up whole, its lists with it.
  const int rows = g->maxRows();
  QHeaderView* header = g->verticalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(4, header->sectionViewportPosition(0) + 4));
  Settle();
  EXPECT_EQ(LastBox(), QStringLiteral("可以删除被选择的行吗？"));
  EXPECT_EQ(g->maxRows(), std::max(rows - 1, 2));
  EXPECT_EQ(g->text(1, 2), QStringLiteral("101 现金"));
  EXPECT_TRUE(g->listItems(1, 4).isEmpty());
  EXPECT_EQ(g->listItems(1, 5).size(), 2);
  EXPECT_EQ(g->text(1, 8), "004");
  EXPECT_TRUE(s->dayEdited());
  EXPECT_TRUE(s->IsDayEdited());
  Click(s->cmdTouroku);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SISYU = '1'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SISYU = '1' AND KRKOCODE = '004'"), 1);
}

TEST_F(DaySheet, ALineOfAnAccountNoLongerInTheChartStillOpensAndIsKept) {
  Prepare(QStringLiteral(
      "INSERT INTO T_SI_MEISAI VALUES ('00003', '001', '01', '2024/04/03', '2024/04', '1', '009', '01', '00', '5', "
      "'000', 0, 0, 800000, 800000, '004', '', '004', '', '00', '5', '000', 0, 0, 800000, 800000, '009', '01', '', "
      "'存现', '')"));
  Start();
  t.connection().exec(QStringLiteral("UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE = '009'"));
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->spdSS3->text(1, 2), QStringLiteral("102 没有科目"));
  EXPECT_EQ(s->spdSS3->text(1, 4), QStringLiteral("01 没有科目"));
  EXPECT_EQ(s->spdSS3->text(1, 6), "80.00");
  EXPECT_EQ(s->txtSyukkinGokei->value(), Money::fromUnits(80));
  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), kSaved);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE DENCODE = '00003' AND KRKOCODE = '009' "
                  "AND KRHOKOCODE = '01' AND KRKIN = 800000"),
            1);
}

TEST_F(DaySheet, OpenedOnOneVoucherItKeepsToItAndGoesBackToItsOpener) {
  for (int d = 1; d <= 3; ++d)
    Prepare(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('01', '0000%1', '0000%1', '2024/04/0%1', '2024/04/0%1', "
                           "'0', 0, 0, 0)")
                .arg(d));
  Prepare(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '01'"));
  Start();
  QWidget list;  // stands in for the correction list
  list.show();
  quilbo::Run().MinDenCode = quilbo::Run().MaxDenCode = QStringLiteral("00002");
  auto* s = ui::Screen::open<InpSokkoSiwake>(&list, ui::OpenerMode::Hide,
                                             shell::DaySheetChoices{false, shell::DaySheetReturn::Opener});
  ASSERT_TRUE(s->isLoaded());
  test::ShowActive(*s);
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");

  const QString outOfRange = QStringLiteral("选择范围内没有数据。\r\n请确认选择范围是否合适。");
  for (QPushButton* b : {s->cmdYokujitu, s->cmdZenjitu}) {
    boxes.clear();
    Click(b);
    EXPECT_EQ(LastBox(), outOfRange);
    EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
    EXPECT_EQ(s->shownVoucher().dencode, "00002");
  }
  // A typed day after today.
  boxes.clear();
  test::Focus(*s->txtSyoriNen);
  s->txtSyoriNen->setDateText("2024/04/09");
  s->spdSS2->setFocus();
  EXPECT_EQ(LastBox(), QStringLiteral("选择的日期是将来时，数据不存在。\r\n"));
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  // Opened for correction, it makes no vouchers.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE"), 3);
  // A set that keeps an exchange rate saves no day without it.
  EXPECT_TRUE(s->numRate->isVisibleTo(s));
  Click(s->cmdTouroku);
  EXPECT_EQ(LastBox(), QStringLiteral("汇率未输入。"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_TORAN"), 0);

  Click(s->cmdBack);
  EXPECT_TRUE(list.isVisible());
}

// Days before the fiscal start still in the file (the year's start moved on
// in the books record): none of them is shown or saved. Saved on when the
// sheet was opened on one, typed or reached by 前日, such a day is refused
// with the range message; the grids keep what they showed and the file
// stays byte for byte as it was, no voucher made.
TEST_F(DaySheet, ADayBeforeTheFiscalStartIsRefusedAndNothingLoadedOrSaved) {
  Prepare(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('01', '00001', '00001', '2024/03/30', '2024/03/30', '0', 0, 0, 0), "
                         "('01', '00002', '00002', '2024/03/31', '2024/03/31', '0', 0, 0, 0)"));
  // A transfer of 50.00 on the 31st.
  Prepare(QStringLiteral("INSERT INTO T_SI_MEISAI VALUES ('00002', '001', '01', '2024/03/31', '2024/03', '1', '004', "
                         "'', '00', '5', '000', 0, 0, 500000, 500000, '009', '', '009', '', '00', '5', '000', 0, 0, "
                         "500000, 500000, '004', '', '', '', '')"));
  const QString refusal = QStringLiteral("超过凭证日期的输入范围。");
  auto fileBytes = [this] {
    QFile f(t.databasePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  // The day shown: its date, voucher and every cell of the three grids.
  auto shown = [](InpSokkoSiwake* s) {
    QStringList texts{s->txtSyoriNen->dateText(), s->shownVoucher().dencode};
    for (ui::SheetGrid* g : {s->spdSS1, s->spdSS2, s->spdSS3})
      for (int r = 1; r <= g->maxRows(); ++r)
        for (int c = 1; c <= g->maxCols(); ++c) texts << g->text(r, c);
    return texts.join(QLatin1Char('|')).toStdString();
  };
  Start();
  QByteArray before = fileBytes();

  // Opened on the 31st alone, as the correction list opens a voucher: the
  // day is shown, but an amount typed there is not saved.
  {
    QWidget list;
    list.show();
    quilbo::Run().MinDenCode = quilbo::Run().MaxDenCode = QStringLiteral("00002");
    auto* s = ui::Screen::open<InpSokkoSiwake>(&list, ui::OpenerMode::Hide,
                                               shell::DaySheetChoices{false, shell::DaySheetReturn::Opener});
    ASSERT_TRUE(s->isLoaded());
    test::ShowActive(*s);
    ASSERT_EQ(s->txtSyoriNen->dateText(), "2024/03/31");
    TypeInto(s->spdSS1, 1, 2, "1500");
    boxes.clear();
    Click(s->cmdTouroku);
    EXPECT_EQ(boxes.texts(), QStringList{refusal});
    EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");
    EXPECT_TRUE(s->dayEdited());
    EXPECT_TRUE(fileBytes() == before) << "the database file changed";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE KIN3 <> 0"), 0);
    s->close();
    Settle();
  }

  // Opened from the main window on today, the 3rd.
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->txtSyoriNen->dateText(), "2024/04/03");
  ASSERT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE"), 5);
  before = fileBytes();
  const std::string today = shown(s);
  auto typeDay = [&](const QString& day) {
    test::Focus(*s->txtSyoriNen);
    s->txtSyoriNen->setDateText(day);
    Press(Qt::Key_Tab);
    Settle();
  };
  // Typed into the date box: both days, with a line and without.
  for (const char* day : {"2024/03/31", "2024/03/30"}) {
    SCOPED_TRACE(day);
    boxes.clear();
    typeDay(QString::fromLatin1(day));
    EXPECT_EQ(boxes.texts(), QStringList{refusal});
    EXPECT_EQ(shown(s), today);
  }
  // 前日 from the fiscal start.
  typeDay(QStringLiteral("2024/04/02"));
  Click(s->cmdZenjitu);
  ASSERT_EQ(s->txtSyoriNen->dateText(), "2024/04/01");
  const std::string startDay = shown(s);
  boxes.clear();
  Click(s->cmdZenjitu);
  EXPECT_EQ(boxes.texts(), QStringList{refusal});
  EXPECT_EQ(shown(s), startDay);
  EXPECT_FALSE(s->dayEdited());
  Click(s->cmdBack);
  EXPECT_TRUE(fileBytes() == before) << "the database file changed";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE"), 5);
}

}  // namespace

// A day whose transfer rows already sum near the limits, the user adding one
// row more through the grid: the amount that carries the day's totals out of
// their range (or beyond what can be summed at all) is refused with the
// save's own message, the cell takes its amount back and the totals stay; a
// row whose deletion would do the same stays where it was.
TEST_F(DaySheet, AnEditThatCarriesTheDaysTotalsOutOfTheirRangeIsRefused) {
  const qint64 kLargest = 9'999'999'999'999'900;  // 999,999,999,999.99
  const struct {
    const char* name;
    int largest;              // lines of the largest amount, cash debited
    QList<qint64> more;       // further lines
    bool deleteLast;          // the user deletes the last line instead of typing
    QString refusal;
    QString taken;            // an amount typed afterwards, taken
  } cases[] = {
      {"past the total range", 100, {}, false,
       ledger::OutOfRangeText(QStringLiteral("收入总计"), Money::totalLimit()), "0.50"},
      // Stored beyond the total range, the day stays editable until the sum
      // itself no longer fits.
      {"past what 64 bits hold", 922, {}, false, entry::DayTotalsOverflow().refusal(), "0.50"},
      {"a deletion past the total range", 100, {10000, -10000}, true,
       ledger::OutOfRangeText(QStringLiteral("收入总计"), Money::totalLimit()), "-0.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QList<qint64> amounts(c.largest, kLargest);
    amounts << c.more;
    QStringList rows;
    for (int i = 0; i < amounts.size(); ++i)
      rows << QStringLiteral("('00003', '%1', '01', '2024/04/03', '2024/04', '1', '004', '', '00', '5', '000', 0, 0, "
                             "%2, %2, '009', '', '009', '', '00', '5', '000', 0, 0, %2, %2, '004', '', '', '', '')")
                  .arg(i + 1, 3, 10, QLatin1Char('0'))
                  .arg(amounts[i]);
    Prepare(QStringLiteral("DELETE FROM T_SI_MEISAI"));
    Prepare(QStringLiteral("INSERT INTO T_SI_MEISAI VALUES ") + rows.join(QStringLiteral(", ")));
    if (!menu) Start();
    InpSokkoSiwake* s = OpenFromMenu();
    ASSERT_NE(s, nullptr);
    ui::SheetGrid* g = s->spdSS3;
    const int n = static_cast<int>(amounts.size());
    ASSERT_EQ(g->maxRows(), n);
    const Money cashIn = s->txtNyukinGokei->value();
    boxes.clear();
    int row = n, col = 6;
    if (c.deleteLast) {
      g->setActiveCell(n, 6);
      QHeaderView* header = g->verticalHeader();
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(4, header->sectionViewportPosition(n - 1) + 4));
      Settle();
      ASSERT_EQ(boxes.texts().size(), 2) << Boxes().toStdString();
      EXPECT_EQ(boxes.texts()[0], QStringLiteral("可以删除被选择的行吗？"));
      EXPECT_EQ(g->maxRows(), n);
      EXPECT_EQ(g->text(n, 6), "-1.00");
      EXPECT_EQ(g->text(n, 2), QStringLiteral("101 现金"));
      EXPECT_EQ(g->rowHeader(n), "D");
    } else {
      // Tab past the last cell adds a row; cash debited, the bank credited.
      g->setFocus();
      g->setActiveCell(n, 7);
      Press(Qt::Key_Tab);
      row = n + 1;
      ASSERT_EQ(g->maxRows(), row);
      Choose(g, row, 2, 1);
      Choose(g, row, 3, 2);
      EXPECT_EQ(g->text(row, 2), QStringLiteral("101 现金"));
      ASSERT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
      TypeInto(g, row, 6, "999999999999.99");
      ASSERT_EQ(boxes.texts().size(), 1) << Boxes().toStdString();
      // The cell has its amount back and keeps the cursor.
      EXPECT_EQ(g->text(row, 6), "0.00");
      EXPECT_EQ(g->activeRow(), row);
      EXPECT_EQ(g->activeCol(), col);
    }
    EXPECT_EQ(boxes.seen().back().text, c.refusal);
    EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Quilbo"));
    EXPECT_EQ(s->txtNyukinGokei->value(), cashIn);
    // The sheet goes on: a small amount is taken.
    boxes.clear();
    TypeInto(g, row, col, c.taken);
    EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
    EXPECT_EQ(g->text(row, col), c.taken);
    s->close();
    Settle();
  }
}

// Another program holds the file (exclusively: its reads wait too) when the
// user moves to the day before or after: the sheet asks to try again, as
// its load and its save do; 取消 keeps the day shown, 重试 once the file is
// free shows the day. A read that fails otherwise is said with its
// procedure, never as a day that is not there.
TEST_F(DaySheet, MovingDaysWhileTheFileIsHeldAsksToTryAgain) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  Click(s->cmdZenjitu);
  ASSERT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  using quilbo::testing::OtherProgram;
  const QString question = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                          "请等那个程序用完后单击“重试”；单击“取消”不变更日期。")
                               .arg(QDir::toNativeSeparators(t.databasePath()));
  const struct {
    const char* what;
    QPushButton* button;
    const char* shownAfterRetry;
  } moves[] = {{"previous day", s->cmdZenjitu, "2024/04/01"}, {"next day", s->cmdYokujitu, "2024/04/03"}};
  for (const auto& m : moves) {
    for (const bool retry : {false, true}) {
      SCOPED_TRACE(std::string(m.what) + (retry ? ", retried" : ", cancelled"));
      const QString before = s->txtSyoriNen->dateText();
      auto other = std::make_unique<OtherProgram>(t.databasePath(), OtherProgram::Holds::Exclusive);
      ASSERT_TRUE(other->held());
      std::vector<ui::MessageRequest> seen;
      {
        quilbo::testing::HeldFileAnswers answers(other, retry);
        Click(m.button);
        seen = answers.seen();
      }
      other.reset();
      ASSERT_EQ(seen.size(), 1u) << seen.back().text.toStdString();
      EXPECT_EQ(seen[0].buttons, ui::Buttons::RetryCancel);
      EXPECT_EQ(seen[0].text.toStdString(), question.toStdString());
      EXPECT_EQ(s->txtSyoriNen->dateText(), retry ? QString::fromLatin1(m.shownAfterRetry) : before);
      if (retry) Click(m.button == s->cmdZenjitu ? s->cmdYokujitu : s->cmdZenjitu);
    }
  }
  // The day's voucher cannot be read (its table gone): the failure is said,
  // naming the move, and the day shown stays.
  ASSERT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
  Prepare(QStringLiteral("ALTER TABLE T_SIWAKE RENAME TO T_SIWAKE_GONE"));
  boxes.clear();
  Click(s->cmdYokujitu);
  Prepare(QStringLiteral("ALTER TABLE T_SIWAKE_GONE RENAME TO T_SIWAKE"));
  ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
  EXPECT_TRUE(boxes.seen()[0].text.contains("T_SIWAKE")) << Boxes().toStdString();
  EXPECT_TRUE(boxes.seen()[0].text.endsWith("(cmdYokujitu_Click)")) << Boxes().toStdString();
  EXPECT_EQ(s->txtSyoriNen->dateText(), "2024/04/02");
}

// Another program holds the file at the save: the sheet asks to try again;
// 取消 saves nothing and keeps the day as typed, 重试 once the file is free
// saves it.
TEST_F(DaySheet, ASaveWhileTheFileIsHeldAsksToTryAgain) {
  Start();
  InpSokkoSiwake* s = OpenFromMenu();
  ASSERT_NE(s, nullptr);
  TypeInto(s->spdSS1, 1, 2, "1500");
  using quilbo::testing::OtherProgram;
  const QString question = QStringLiteral(
                               "数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                               "请等那个程序用完后单击“重试”；单击“取消”不保存这一天的数据。")
                               .arg(QDir::toNativeSeparators(t.databasePath()));
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "retried" : "cancelled");
    auto other = std::make_unique<OtherProgram>(t.databasePath());
    ASSERT_TRUE(other->held());
    std::vector<ui::MessageRequest> seen;
    {
      quilbo::testing::HeldFileAnswers answers(other, retry);
      Click(s->cmdTouroku);
      seen = answers.seen();
    }
    other.reset();
    ASSERT_EQ(seen.size(), retry ? 2u : 1u) << seen.back().text.toStdString();
    EXPECT_EQ(seen[0].buttons, ui::Buttons::RetryCancel);
    EXPECT_EQ(seen[0].text.toStdString(), question.toStdString());
    if (retry) {
      EXPECT_EQ(seen[1].text, kSaved);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '01'"), retry ? 1 : 0);
    EXPECT_EQ(s->dayEdited(), !retry);
    EXPECT_EQ(s->spdSS1->text(1, 2), "1,500.00");
  }
}
