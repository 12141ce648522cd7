#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ledger/books_record.h"
#include "shell/screens/InOutMenu.h"
#include "shell/screens/Password.h"
#include "shell/screens/SaveUpdateMenu.h"
#include "shell/screens/SetUsePrinter.h"
#include "shell/screens/SyokiSetMenu.h"
#include "shell_fixture.h"

using namespace quilbo;
using quilbo::testing::Settle;
using quilbo::testing::StandInScreen;

namespace {

const QString kPeriodNotSet = QStringLiteral("账套的会计期间没有被正确设定。\r\n");

class SetSwitch : public quilbo::testing::ShellTest {
 protected:
  // A key on the set list, as the user chooses the next or previous entry.
  void Key(Qt::Key key) { QTest::keyClick(menu->controlsForTests().cmbRuzuziData, key); }

  // The books record screen that a preset set without its period opens is
  // not what a test of the switch looks at: its link opens nothing.
  static void LinkNoBooksRecord() {
    shell::LinkScreen(shell::screens::InpKaisyaJoho, [](QWidget*, ui::OpenerMode) -> QWidget* { return nullptr; });
  }

  // KMCODE, KANNAME, KISYUZAN and JUN of a working-chart row, joined.
  QString Chart(const char* kocode) {
    db::Reader r = t.connection().read(
        QStringLiteral("SELECT KMCODE, KANNAME, KISYUZAN, JUN FROM T_KANJO WHERE KOCODE = ?"), {QString(kocode)});
    if (!r.next()) return QStringLiteral("(none)");
    return QStringList({r.text(0), r.text(1), r.text(2), r.text(3)}).join(u'|');
  }
  qint64 KisyuzanRows(const char* cid) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ?"), {QString(cid)});
  }
  QString WkCompany() { return Scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(); }

  void ExpectCurrent(const char* cid, int index, const QString& name, const QString& label) {
    EXPECT_EQ(quilbo::Run().CurrentCID, QString(cid));
    EXPECT_EQ(quilbo::Run().PeriodLabel, label);
    EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentIndex(), index);
    EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentText(), name);
    EXPECT_EQ(menu->controlsForTests().lblKaisyaName->text(), name);
    EXPECT_EQ(WkCompany(), QString(cid));
  }
};

TEST_F(SetSwitch, FirstUseBuildsTheChartAndALaterUseRefreshesIt) {
  LinkNoBooksRecord();
  Start();
  const qint64 master = Count(QStringLiteral("SELECT COUNT(*) FROM MT_KANJO"));
  ASSERT_GT(master, 100);
  // The first set of a new file gets its chart at start-up.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_KANJO")), master);
  EXPECT_EQ(KisyuzanRows("01"), master);
  EXPECT_EQ(Chart("004"), QStringLiteral("101|现金|0|0"));

  // The household set's own name and opening balance of the cash account.
  t.connection().exec(QStringLiteral("UPDATE T_KANJO SET KANNAME = '家用现金', KISYUZAN = 50000 WHERE KOCODE = '004'"));
  t.connection().exec(
      QStringLiteral("UPDATE T_KISYUZAN SET KANNAME = '家用现金', KISYUZAN = 50000 WHERE CID = '01' AND KOCODE = '004'"));

  // First use of "02": the chart comes from the master chart.
  Key(Qt::Key_Down);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ExpectCurrent("02", 1, QStringLiteral("零售业"), QStringLiteral("第 1 期"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_KANJO")), master);
  EXPECT_EQ(Chart("004"), QStringLiteral("101|现金|0|0"));
  EXPECT_EQ(KisyuzanRows("02"), master);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN k JOIN MT_KANJO m ON m.KOCODE = k.KOCODE "
                                 "WHERE k.CID = '02' AND k.KANNAME = m.KANNAME AND k.RATE = 0")),
            master);
  // The shipped master chart is only read.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MT_KANJO WHERE CID <> ''")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '02'")), 13);
  EXPECT_FALSE(t.connection().inTransaction());

  // "02"'s own values: one account renamed with empty balance and order;
  // one account without a row of its own.
  t.connection().exec(QStringLiteral(
      "UPDATE T_KISYUZAN SET KMCODE = '9009', KANNAME = '零售银行', KISYUZAN = '', JUN = '' "
      "WHERE CID = '02' AND KOCODE = '009'"));
  t.connection().exec(QStringLiteral("DELETE FROM T_KISYUZAN WHERE CID = '02' AND KOCODE = '010'"));

  // Back to "01": refreshed from its own rows, nothing added.
  Key(Qt::Key_Up);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ExpectCurrent("01", 0, QStringLiteral("家庭账簿"), QStringLiteral("2000年度"));
  EXPECT_EQ(Chart("004"), QStringLiteral("101|家用现金|50000|0"));
  EXPECT_EQ(Chart("009"), QStringLiteral("102|银行存款|0|0"));
  EXPECT_EQ(KisyuzanRows("01"), master);

  // "01" renames the account "02" has no row for.
  t.connection().exec(QStringLiteral("UPDATE T_KANJO SET KANNAME = '家庭定期' WHERE KOCODE = '010'"));
  t.connection().exec(QStringLiteral("UPDATE T_KISYUZAN SET KANNAME = '家庭定期' WHERE CID = '01' AND KOCODE = '010'"));

  Key(Qt::Key_Down);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ExpectCurrent("02", 1, QStringLiteral("零售业"), QStringLiteral("第 1 期"));
  EXPECT_EQ(Chart("004"), QStringLiteral("101|现金|0|0"));
  EXPECT_EQ(Chart("009"), QStringLiteral("9009|零售银行|0|0"));  // empty balance and order read as 0
  EXPECT_EQ(Chart("010"), QStringLiteral("104|定期存款|0|0"));   // the master chart's, not "01"'s
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_KANJO")), master);
  EXPECT_EQ(KisyuzanRows("02"), master - 1);

  // Choosing the entry already current does nothing.
  t.connection().exec(QStringLiteral("UPDATE T_KANJO SET KANNAME = 'x' WHERE KOCODE = '004'"));
  menu->cmbRuzuziData_Click();
  EXPECT_EQ(Chart("004"), QStringLiteral("101|x|0|0"));
}

TEST_F(SetSwitch, AFailedSwitchLeavesThePreviousSetCurrentInEveryRespect) {
  struct Case {
    const char* table;       // renamed away to make the switch fail
    const char* procedure;   // the box that reports it
  };
  const Case cases[] = {{"T_KISYUZAN", "(change_kanjo_data)"}, {"T_TUKISIME", "(SetTukisimeData)"}};
  for (const Case& c : cases) {
    LinkNoBooksRecord();
    Prepare(QStringLiteral("DELETE FROM WK_COMPANY"));  // the first set current at start
    Start();
    const QString chart = Chart("004");
    const QString months = QStringLiteral("SELECT COUNT(*) FROM T_DAY_INPUT WHERE CID = '02'");
    const qint64 monthsBefore = Count(months);
    Prepare(QStringLiteral("ALTER TABLE %1 RENAME TO GONE").arg(c.table));
    boxes.clear();
    Key(Qt::Key_Down);
    // One box, from the routine that failed; restoring the list ran no
    // second switch.
    ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
    EXPECT_TRUE(boxes.texts()[0].endsWith(QString(c.procedure))) << Boxes().toStdString();
    ExpectCurrent("01", 0, QStringLiteral("家庭账簿"), QStringLiteral("2000年度"));
    EXPECT_FALSE(t.connection().inTransaction());
    EXPECT_EQ(Count(months), monthsBefore);
    EXPECT_EQ(Chart("004"), chart);
    EXPECT_TRUE(menu->isVisible());

    // Mended, the same choice goes through.
    Prepare(QStringLiteral("ALTER TABLE GONE RENAME TO %1").arg(c.table));
    boxes.clear();
    Key(Qt::Key_Down);
    EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
    ExpectCurrent("02", 1, QStringLiteral("零售业"), QStringLiteral("第 1 期"));
    TearDown();
    t.connection().close();
  }
}

TEST_F(SetSwitch, APresetSetWithoutItsPeriodOpensTheBooksRecordFirst) {
  LinkStandIns();
  Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                         "VALUES ('51', '自家', '2000/01/01', '2000/12/31', '0', 1)"));
  Start();
  ASSERT_EQ(menu->controlsForTests().cmbRuzuziData->count(), 10);

  // A user's set with the placeholder period opens nothing.
  Key(Qt::Key_End);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("51"));
  EXPECT_EQ(StandInScreen::loads, 0);
  EXPECT_TRUE(menu->isVisible());

  // A preset set does, in edit mode from the settings menu's point of view.
  Key(Qt::Key_Home);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
  EXPECT_EQ(StandInScreen::loads, 1);
  EXPECT_EQ(StandInScreen::choicesAtLoad, QStringLiteral("edit"));
  EXPECT_TRUE(ui::Screen::find<StandInScreen>()->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}

TEST_F(SetSwitch, NoSwitchWhileThePreviousYearIsSwitchedIn) {
  Start();
  quilbo::Run().NowYearLoaded = false;
  Key(Qt::Key_Down);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("正在使用上一年度的数据，不能切换账套。")));
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
  ExpectCurrent("01", 0, QStringLiteral("家庭账簿"), QStringLiteral("2000年度"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '02'")), 0);
}

TEST_F(SetSwitch, ThePeriodGuardRefusesTheThreeButtonsOfASetWithoutItsPeriod) {
  LinkStandIns();
  Start();
  struct Case {
    QPushButton* button;
    const char* secondLine;
  };
  const Case cases[] = {
      {menu->controlsForTests().cmdSokkoInp, "请在基础设置菜单的账套选项中重新设定后再选择日间结算。"},
      {menu->controlsForTests().cmdInOutsyori, "请在基础设置菜单的账套选项中重新设定后再选择账簿管理。"},
      {menu->controlsForTests().cmdSave, "请在基础设置菜单的账套选项中重新设定后再选择数据处理。"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    QTest::mouseClick(c.button, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, kPeriodNotSet + QString::fromUtf8(c.secondLine));
    EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
    EXPECT_TRUE(menu->isVisible());
  }
  EXPECT_EQ(StandInScreen::loads, 0);
  EXPECT_EQ(ui::Screen::find<shell::InOutMenu>(), nullptr);
  EXPECT_EQ(ui::Screen::find<shell::SaveUpdateMenu>(), nullptr);

  // The settings menu and a new set still open.
  boxes.clear();
  QTest::mouseClick(menu->controlsForTests().cmdSyokiSet, Qt::LeftButton);
  ASSERT_NE(ui::Screen::find<shell::SyokiSetMenu>(), nullptr);
  EXPECT_FALSE(menu->isVisible());
  ui::Screen::find<shell::SyokiSetMenu>()->close();
  EXPECT_TRUE(menu->isVisible());
  QTest::mouseClick(menu->controlsForTests().cmdNewKaisyaJoho, Qt::LeftButton);
  EXPECT_EQ(StandInScreen::choicesAtLoad, QStringLiteral("new"));
  EXPECT_FALSE(menu->isVisible());
  ui::Screen::find<StandInScreen>()->close();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();

  // With its period set, every button opens its screen.
  t.connection().exec(QStringLiteral("UPDATE WK_COMPANY SET KISYU = '2024/01/01'"));
  QTest::mouseClick(menu->controlsForTests().cmdInOutsyori, Qt::LeftButton);
  ASSERT_NE(ui::Screen::find<shell::InOutMenu>(), nullptr);
  EXPECT_FALSE(menu->isVisible());
  ui::Screen::find<shell::InOutMenu>()->close();
  QTest::mouseClick(menu->controlsForTests().cmdSave, Qt::LeftButton);
  ASSERT_NE(ui::Screen::find<shell::SaveUpdateMenu>(), nullptr);
  ui::Screen::find<shell::SaveUpdateMenu>()->close();
  EXPECT_TRUE(menu->isVisible());

  // The day sheet, on a set without vouchers: an empty range.
  quilbo::Run().MinDenCode = quilbo::Run().MaxDenCode = QStringLiteral("stale");
  QTest::mouseClick(menu->controlsForTests().cmdSokkoInp, Qt::LeftButton);
  EXPECT_EQ(StandInScreen::choicesAtLoad, QStringLiteral("create MainMenu"));
  EXPECT_TRUE(quilbo::Run().MinDenCode.isEmpty());
  EXPECT_TRUE(quilbo::Run().MaxDenCode.isEmpty());
  EXPECT_FALSE(menu->isVisible());
  ui::Screen::find<StandInScreen>()->close();
  EXPECT_TRUE(menu->isVisible());

  // No current set: the handler's own error box.
  t.connection().exec(QStringLiteral("DELETE FROM WK_COMPANY"));
  QTest::mouseClick(menu->controlsForTests().cmdInOutsyori, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("(cmdInOutsyori_Click)")));
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(SetSwitch, ListUpkeepByTheBooksRecordScreen) {
  // A start without any set; a set registered later is added, not chosen.
  Prepare(QStringLiteral("DELETE FROM T_COMP_MAIN"));
  Start();
  Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                         "VALUES ('51', '新公司', '2024/01/01', '2024/12/31', '1', 2)"));
  menu->appendSet(QStringLiteral("新公司"), QStringLiteral("51"));
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentIndex(), -1);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("没有"));
  EXPECT_FALSE(menu->controlsForTests().cmdSokkoInp->isEnabled());

  // Chosen, it becomes current and the buttons that need a set come on.
  Key(Qt::Key_Down);
  ExpectCurrent("51", 0, QStringLiteral("新公司"), QStringLiteral("第 2 期"));
  EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM T_KANJO")), 0);
  for (QPushButton* b : {menu->controlsForTests().cmdSokkoInp, menu->controlsForTests().cmdInOutsyori, menu->controlsForTests().cmdSave, menu->controlsForTests().cmdSyokiSet})
    EXPECT_TRUE(b->isEnabled());

  // A second set, registered and chosen, then deleted: the first comes back.
  Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                         "VALUES ('52', '第二家', '2024/01/01', '2024/12/31', '0', 1)"));
  menu->appendSet(QStringLiteral("第二家"), QStringLiteral("52"));
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("51"));
  Key(Qt::Key_Down);
  ExpectCurrent("52", 1, QStringLiteral("第二家"), QStringLiteral("2024年度"));
  menu->renameCurrentSet(QStringLiteral("第二家店"));
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentText(), QStringLiteral("第二家店"));
  EXPECT_EQ(menu->controlsForTests().lblKaisyaName->text(), QStringLiteral("第二家店"));
  Prepare(QStringLiteral("DELETE FROM T_COMP_MAIN WHERE CID = '52'"));
  menu->removeCurrentSetAndSelectFirst();
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->count(), 1);
  ExpectCurrent("51", 0, QStringLiteral("新公司"), QStringLiteral("第 2 期"));
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}

// A changed books record builds the captions that name the set again; the
// main window and the screens with a caption of their own keep theirs.
TEST_F(SetSwitch, ScreensWithTheirOwnCaptionKeepItWhenTheBooksRecordChanges) {
  LinkNoBooksRecord();
  Start();
  report::SetPrinterListForTests(QStringList{QStringLiteral("PDF")});
  auto* settings = ui::Screen::open<shell::SyokiSetMenu>(nullptr);
  auto* password = ui::Screen::open<shell::Password>(settings, ui::OpenerMode::Disable);
  auto* printer = ui::Screen::open<shell::SetUsePrinter>(settings, ui::OpenerMode::Disable);
  ASSERT_TRUE(settings && password && printer);
  const QString passwordCaption = password->windowTitle();
  Key(Qt::Key_Down);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  EXPECT_EQ(settings->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 基础设置"));
  EXPECT_EQ(menu->windowTitle(), QStringLiteral("Quilbo"));
  EXPECT_EQ(password->windowTitle(), passwordCaption);
  EXPECT_EQ(printer->windowTitle(), QStringLiteral("选择打印机"));
}

TEST_F(SetSwitch, TheHomePageLinkOpensOnlyWebAddresses) {
  struct Case {
    const char* setting;
    const char* url;  // "" when no link
  };
  const Case cases[] = {
      {"https://www.example.com/quilbo", "https://www.example.com/quilbo"},
      {" http://example.com ", "http://example.com"},
      {"HTTPS://Example.com/", "https://example.com/"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"ftp://example.com", ""},
      {"http://", ""},
      {"www.example.com", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::HomePageUrl(QString::fromUtf8(c.setting)).toString(), QString::fromUtf8(c.url)) << c.setting;

  const QByteArray old = qgetenv("QUILBO_HOMEPAGE");
  qputenv("QUILBO_HOMEPAGE", "https://www.example.com/quilbo");
  Start();
  EXPECT_EQ(menu->controlsForTests().lblHomePageLink->text(), QStringLiteral("https://www.example.com/quilbo"));
  QTest::mouseClick(menu->controlsForTests().lblHomePageLink, Qt::LeftButton);
  EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://www.example.com/quilbo"))}));
  EXPECT_TRUE(boxes.seen().empty());
  browserStarts = false;
  QTest::mouseClick(menu->controlsForTests().lblHomePageLink, Qt::LeftButton);
  EXPECT_EQ(boxes.seen().size(), 1u);
  TearDown();
  t.connection().close();

  // Anything but a web address shows no link and opens nothing.
  qputenv("QUILBO_HOMEPAGE", "file:///etc/passwd");
  opened.clear();
  Start();
  EXPECT_TRUE(menu->controlsForTests().lblHomePageLink->text().isEmpty());
  QTest::mouseClick(menu->controlsForTests().lblHomePageLink, Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty());
  if (old.isNull()) qunsetenv("QUILBO_HOMEPAGE");
  else qputenv("QUILBO_HOMEPAGE", old);
}

}  // namespace
