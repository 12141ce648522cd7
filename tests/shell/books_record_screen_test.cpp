// The books record screen driven as the user drives it, from the main window
// and the settings menu.
#include <QComboBox>
#include <QInputMethodEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/core/clock.h"
#include "screen_platform/ui/input_boxes.h"
#include "shell/screens/InpKaisyaJoho.h"
#include "shell/screens/SyokiSetMenu.h"
#include "shell_fixture.h"
#include "widgets/driving.h"

using namespace quilbo;
using quilbo::testing::Settle;
using shell::InpKaisyaJoho;
using shell::SyokiSetMenu;

namespace {

const QString kHousehold = QStringLiteral("家庭账簿");

class BooksRecordScreen : public quilbo::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Clock::setToday(QDate(2026, 5, 10));
    shell::LinkScreen<InpKaisyaJoho>(shell::screens::InpKaisyaJoho);
  }
  void TearDown() override {
    ShellTest::TearDown();
    Clock::setToday(QDate());
  }

  static void Activate(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  // Types a date into a date box and leaves it with Enter.
  static void TypeDate(ui::DateBox* box, const char* digits) {
    box->setFocus();
    QTest::keyClicks(box, QString::fromLatin1(digits));
    QTest::keyClick(box, Qt::Key_Return);
  }
  static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  // Text as the input method commits it, one character at a time (plain
  // keys for ASCII).
  static void Type(QWidget* box, const QString& text) {
    for (QChar ch : text) {
      if (ch.unicode() < 128) {
        QTest::keyClick(box, char(ch.unicode()));
        continue;
      }
      QInputMethodEvent commit;
      commit.setCommitString(QString(ch));
      QApplication::sendEvent(box, &commit);
    }
  }

  InpKaisyaJoho* OpenNew() {
    Click(menu->controlsForTests().cmdNewKaisyaJoho);
    auto* s = ui::Screen::find<InpKaisyaJoho>();
    if (s) Activate(s);
    return s;
  }
  // Through the settings menu, from the main window unless the menu is up.
  InpKaisyaJoho* OpenEdit() {
    auto* settings = ui::Screen::find<SyokiSetMenu>();
    if (!settings || !settings->isVisible()) {
      Click(menu->controlsForTests().cmdSyokiSet);
      settings = ui::Screen::find<SyokiSetMenu>();
    }
    if (!settings) return nullptr;
    Click(settings->cmdKaisyaJoho);
    auto* s = ui::Screen::find<InpKaisyaJoho>();
    if (s) Activate(s);
    return s;
  }
  void Close(InpKaisyaJoho* s) {
    Click(s->cmdBack);
    Settle();
  }
  QString Stored(const char* column, const char* cid) {
    return Scalar(QStringLiteral("SELECT %1 FROM T_COMP_MAIN WHERE CID = ?").arg(QLatin1String(column)),
                  {QString::fromLatin1(cid)})
        .toString();
  }
  QStringList ListTexts() {
    QStringList out;
    for (int i = 0; i < menu->controlsForTests().cmbRuzuziData->count(); ++i) out << menu->controlsForTests().cmbRuzuziData->itemText(i);
    return out;
  }
  // A voucher of the set with a line and a day amount.
  void AddVoucher(const char* cid, int dayzan = 0) {
    Prepare(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENDAY, DAYZAN) VALUES (?, '00001', '2000/01/01', ?)"),
            {QString::fromLatin1(cid), dayzan});
    Prepare(QStringLiteral("INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO) VALUES (?, '00001', '001')"),
            {QString::fromLatin1(cid)});
    Prepare(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM) VALUES (?, '101', '2000/01')"),
            {QString::fromLatin1(cid)});
  }
  qint64 Vouchers(const char* cid) {
    qint64 n = 0;
    for (const char* table : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN"})
      n += Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = ?").arg(QLatin1String(table)),
                 {QString::fromLatin1(cid)});
    return n;
  }
  // A registered set, made current at start-up.
  void PrepareCurrentSet(const char* cid, const char* name) {
    Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU, NOMAL, KANCNG) "
                           "VALUES (?, ?, '2026/01/01', '2026/12/31', '1', 2, '0', '0')"),
            {QString::fromLatin1(cid), QString(name)});
    Prepare(QStringLiteral("DELETE FROM WK_COMPANY"));
    Prepare(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"), {QString::fromLatin1(cid)});
  }
};

}  // namespace

TEST_F(BooksRecordScreen, NewModeRegistersSetsInARow) {
  Start();
  InpKaisyaJoho* s = OpenNew();
  ASSERT_TRUE(s);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(s->editMode());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("账套选项"));
  EXPECT_FALSE(s->cmdTouroku->isEnabled());
  EXPECT_FALSE(s->cmdCancel->isEnabled());
  EXPECT_FALSE(s->cmdDelete->isEnabled());
  // A fresh screen: an individual with a normal period and no rate.
  EXPECT_TRUE(s->optKojin->isChecked());
  EXPECT_TRUE(s->optTujo->isChecked());
  EXPECT_TRUE(s->optRateNo->isChecked());
  EXPECT_FALSE(s->numRate->isEnabled());
  EXPECT_TRUE(s->txtKimatubi->isReadOnly());
  EXPECT_EQ(s->captionOf(s->txtKaisyaName), QStringLiteral("业主姓名"));
  EXPECT_EQ(s->captionOf(s->txtDaihyoYakusyoku), QStringLiteral("业务种类"));
  EXPECT_TRUE(s->txtRuzuziNendo->isHidden());
  EXPECT_EQ(s->txtRuzuziNendo->text(), QStringLiteral("1"));

  // Limits: bytes (a Chinese character counts two) and digit filters.
  QTest::keyClicks(s->txtYubin, QStringLiteral("12ab3456789"));
  EXPECT_EQ(s->txtYubin->text(), QStringLiteral("123456"));
  QTest::keyClicks(s->txtTel, QStringLiteral("(010)x-1234"));
  EXPECT_EQ(s->txtTel->text(), QStringLiteral("(010)-1234"));
  Type(s->txtKaisyaName, QStringLiteral("一二三四五六七八九十壹"));
  EXPECT_EQ(s->txtKaisyaName->text(), QStringLiteral("一二三四五六七八九十"));
  EXPECT_TRUE(s->cmdTouroku->isEnabled());
  // Each key past a limit was refused with a message (7, 8, 9 and 壹).
  EXPECT_EQ(boxes.seen().size(), 4u) << Boxes().toStdString();
  boxes.clear();

  // The company layout.
  Click(s->optHojin);
  EXPECT_EQ(s->captionOf(s->txtKaisyaName), QStringLiteral("公司简称"));
  EXPECT_EQ(s->captionOf(s->txtDaihyoName), QStringLiteral("法人代表"));
  EXPECT_FALSE(s->txtRuzuziNendo->isHidden());
  EXPECT_FALSE(s->lblYuan->isHidden());

  // Leaving the start date proposes the end of a full year.
  TypeDate(s->txtKisyubi, "20260401");
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("显示结束日期。")});
  EXPECT_EQ(s->txtKimatubi->dateText(), QStringLiteral("2027/03/31"));

  // "是" with rate 0 is refused with the focus on the rate.
  boxes.clear();
  Click(s->optRateYes);
  EXPECT_TRUE(s->numRate->isEnabled());
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("汇率未输入。")});
  EXPECT_TRUE(s->numRate->hasFocus());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN WHERE CID >= '51'")), 0);

  Click(s->optRateNo);
  boxes.clear();
  Click(s->cmdTouroku);
  // The form clears, and the user is told the set was registered.
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("账套注册成功。")});
  EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Quilbo"));
  EXPECT_EQ(Stored("COMPANY", "51"), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(Stored("SIINLDAY", "51"), QStringLiteral("2027/06/30"));
  EXPECT_EQ(Stored("GKBN", "51") + Stored("NENDOSU", "51"), QStringLiteral("11"));
  EXPECT_EQ(ListTexts().last(), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->itemData(menu->controlsForTests().cmbRuzuziData->count() - 1).toInt(), 51);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));  // not made current
  // Cleared for the next set.
  EXPECT_TRUE(s->txtKaisyaName->text().isEmpty());
  EXPECT_TRUE(s->txtKisyubi->isNull());
  EXPECT_TRUE(s->optKojin->isChecked());
  EXPECT_EQ(s->txtRuzuziNendo->text(), QStringLiteral("1"));
  EXPECT_FALSE(s->cmdTouroku->isEnabled());

  // The next one gets the next id; a mismatching normal period is corrected
  // and registered with the same click.
  Type(s->txtKaisyaName, QStringLiteral(" 李四"));
  s->txtKisyubi->setDate(QDate(2024, 2, 29));
  s->txtKimatubi->setDate(QDate(2025, 2, 28));
  boxes.clear();
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("选择了通常时，起始日期应与结束日期相呼应。"),
                                        QStringLiteral("账套注册成功。")}));
  EXPECT_EQ(Stored("KIMATU", "52"), QStringLiteral("2025/02/27"));
  EXPECT_EQ(Stored("GKBN", "52"), QStringLiteral("0"));
  // The list follows the stored sets, as after any change of the books.
  EXPECT_EQ(ListTexts().last(), QStringLiteral("李四"));

  // The help box.
  boxes.clear();
  Click(s->cmdQuestion1);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text,
            QStringLiteral("通常:会计期满一年时。\r\n期中:会计期不满一年（重新设立法人或新建公司）时。\r\n"));
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);

  Close(s);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(ui::Screen::find<SyokiSetMenu>());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QStringLiteral("01"));
}

// Every date box: an impossible or half-typed date is named as not valid,
// stays in the box for correction and keeps the set from being registered.
TEST_F(BooksRecordScreen, DateBoxesRefuseImpossibleAndHalfTypedDates) {
  Start();
  InpKaisyaJoho* s = OpenNew();
  ASSERT_TRUE(s);
  Click(s->optHojin);
  Click(s->optKichu);
  Type(s->txtKaisyaName, QStringLiteral("张三"));
  s->txtKisyubi->setDate(QDate(2026, 1, 1));
  s->txtKimatubi->setDate(QDate(2026, 12, 31));
  struct Box {
    ui::DateBox* box;
    QString message;
  };
  const Box dateBoxes[] = {{s->txtKisyubi, "请正确输入起始日期。"},
                           {s->txtKimatubi, "请正确输入结束日期。"},
                           {s->txtSeturituNen, "请正确输入注册日期。"}};
  const std::pair<const char*, const char*> typed[] = {
      {"20260230", "2026/02/30"}, {"20261301", "2026/13/01"}, {"202602", "2026/02/__"}, {"2", "2___/__/__"}};
  const qint64 sets = Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN"));
  for (const Box& b : dateBoxes) {
    for (const auto& [digits, shown] : typed) {
      SCOPED_TRACE(b.message.toStdString() + " " + digits);
      const QString held = b.box->dateText();
      boxes.clear();
      b.box->setFocus();
      QTest::keyClick(b.box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(b.box, Qt::Key_Delete);
      TypeDate(b.box, digits);
      Settle();
      EXPECT_EQ(boxes.texts(), QStringList{b.message});
      EXPECT_EQ(b.box->displayText(), QString::fromLatin1(shown));  // kept for correction
      EXPECT_EQ(QApplication::focusWidget(), b.box);
      EXPECT_EQ(b.box->dateText(), held);
      // Nothing is registered while the box holds it.
      boxes.clear();
      Click(s->cmdTouroku);
      EXPECT_EQ(boxes.texts().value(boxes.texts().size() - 1), b.message) << Boxes().toStdString();
      EXPECT_FALSE(boxes.texts().contains(QStringLiteral("起始日期必须输入。")));
      EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")), sets);
      EXPECT_EQ(b.box->displayText(), QString::fromLatin1(shown));
      b.box->setDate(QDate::fromString(held, QStringLiteral("yyyy/MM/dd")));
    }
  }
  // Corrected, the set is registered.
  boxes.clear();
  s->txtSeturituNen->setDate(QDate(2020, 5, 1));
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("账套注册成功。")});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")), sets + 1);
}

// The text boxes take only what the backup files can carry back.
TEST_F(BooksRecordScreen, TextBoxesTakeOnlyWhatTheFilesCarry) {
  Start();
  InpKaisyaJoho* s = OpenNew();
  ASSERT_TRUE(s);
  Click(s->optHojin);
  const std::pair<ui::ByteLimitedEdit*, int> texts[] = {
      {s->txtKaisyaName, 20}, {s->txtKaisyaFurigana, 60}, {s->txtTodohuken, 40},       {s->txtJyusho1, 60},
      {s->txtJyusho2, 60},    {s->txtDaihyoName, 40},     {s->txtDaihyoYakusyoku, 40},
  };
  for (const auto& [box, bytes] : texts) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), box);
    boxes.clear();
    test::ExpectUnstorableTextRefused(bytes, boxes);
  }
}

// Number boxes drop no keystroke: the capital typed past its range is
// refused whole with a message and nothing is registered with it.
TEST_F(BooksRecordScreen, CapitalAndRateAreTakenExactlyOrRefusedWhole) {
  Start();
  InpKaisyaJoho* s = OpenNew();
  ASSERT_TRUE(s);
  Click(s->optHojin);
  Type(s->txtKaisyaName, QStringLiteral("张三"));
  s->txtKisyubi->setDate(QDate(2026, 1, 1));
  s->txtKimatubi->setDate(QDate(2026, 12, 31));
  boxes.clear();
  s->txtShihonkin->setFocus();
  QTest::keyClicks(s->txtShihonkin, QStringLiteral("123456789"));
  QTest::keyClick(s->txtShihonkin, Qt::Key_Return);
  Settle();
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("金额超出可输入的范围（-99,999,999.99 ～ 99,999,999.99）。")});
  EXPECT_EQ(s->txtShihonkin->value(), Money());
  EXPECT_EQ(QApplication::focusWidget(), s->txtShihonkin);
  QTest::keyClicks(s->txtShihonkin, QStringLiteral("99999999.99"));
  Click(s->optRateYes);
  boxes.clear();
  s->numRate->setFocus();
  QTest::keyClicks(s->numRate, QStringLiteral("7.12345"));
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts().value(0), QStringLiteral("小数部分最多输入4位。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN WHERE CID >= '51'")), 0);
  boxes.clear();
  s->numRate->setFocus();
  QTest::keyClick(s->numRate, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(s->numRate, QStringLiteral("7.1234"));
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("账套注册成功。")});
  EXPECT_EQ(Stored("SIHON", "51"), QStringLiteral("999999999900"));
  EXPECT_EQ(Stored("RATE", "51"), QStringLiteral("71234"));
}

TEST_F(BooksRecordScreen, EditModeSavesAndTheCopyFollowsOnLeaving) {
  AddVoucher("01");
  Start();
  InpKaisyaJoho* s = OpenEdit();
  ASSERT_TRUE(s);
  auto* settings = ui::Screen::find<SyokiSetMenu>();
  EXPECT_FALSE(settings->isVisible());
  EXPECT_TRUE(s->editMode());
  EXPECT_EQ(s->windowTitle(), kHousehold + QStringLiteral(" — 2000年度 — 账套选项"));
  // The household set's period was never set: this year is proposed.
  EXPECT_EQ(s->txtKisyubi->dateText(), QStringLiteral("2026/01/01"));
  EXPECT_EQ(s->txtKimatubi->dateText(), QStringLiteral("2026/12/31"));
  EXPECT_TRUE(s->txtKisyubi->isEnabled());  // the voucher has no balance
  EXPECT_TRUE(s->cmdDelete->isEnabled());
  // The proposal differs from what is stored: it counts as an edit.
  EXPECT_TRUE(s->cmdTouroku->isEnabled());

  // "取 消" brings the stored record back, with the proposal again.
  QTest::keyClicks(s->txtKaisyaName, QStringLiteral("x"));
  Click(s->cmdCancel);
  EXPECT_EQ(s->txtKaisyaName->text(), kHousehold);
  EXPECT_TRUE(s->cmdTouroku->isEnabled());

  // A name with blanks: the list, the label and the captions follow.
  const QString name = QStringLiteral("我 的 家");
  s->txtKaisyaName->clear();
  Type(s->txtKaisyaName, name + QStringLiteral(" "));
  Click(s->cmdTouroku);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  EXPECT_EQ(Stored("COMPANY", "01"), name + QStringLiteral(" "));
  EXPECT_EQ(Stored("KISYU", "01"), QStringLiteral("2026/01/01"));
  EXPECT_EQ(Stored("SIINLDAY", "01"), QStringLiteral("2026/12/31"));
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentText(), name);
  EXPECT_EQ(menu->controlsForTests().lblKaisyaName->text(), name);
  EXPECT_EQ(s->windowTitle(), name + QStringLiteral(" — 2000年度 — 账套选项"));
  EXPECT_EQ(settings->windowTitle(), name + QStringLiteral(" — 2000年度 — 基础设置"));
  EXPECT_FALSE(s->cmdTouroku->isEnabled());
  // The copy waits for the screen to close; the vouchers of the old start
  // date went with the save itself.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT KISYU FROM WK_COMPANY")).toString(), QStringLiteral("2000/01/01"));
  EXPECT_EQ(Vouchers("01"), 0);

  Close(s);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT KISYU FROM WK_COMPANY")).toString(), QStringLiteral("2026/01/01"));
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("2026年度"));
  EXPECT_EQ(Vouchers("01"), 0);  // made anew from the new start date
  EXPECT_TRUE(settings->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(settings->windowTitle(), name + QStringLiteral(" — 2026年度 — 基础设置"));

  // Opening and leaving again without a save changes nothing.
  AddVoucher("01");
  s = OpenEdit();
  ASSERT_TRUE(s);
  QTest::keyClicks(s->txtTel, QStringLiteral("123"));
  Close(s);
  EXPECT_EQ(Vouchers("01"), 3);
  EXPECT_TRUE(Stored("TEL", "01").isEmpty());
}

TEST_F(BooksRecordScreen, AVoucherWithABalanceLocksThePeriod) {
  AddVoucher("01", 1500);
  Start();
  InpKaisyaJoho* s = OpenEdit();
  ASSERT_TRUE(s);
  for (QWidget* w : {static_cast<QWidget*>(s->txtKisyubi), static_cast<QWidget*>(s->txtKimatubi),
                     static_cast<QWidget*>(s->optTujo), static_cast<QWidget*>(s->optKichu)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(s->txtKaisyaName->isEnabled());
}

TEST_F(BooksRecordScreen, DeletingASetShowsTheHouseholdSetWhosePeriodIsUnset) {
  PrepareCurrentSet("51", "自营店");
  AddVoucher("51");
  Start();
  ASSERT_EQ(quilbo::Run().CurrentCID, QStringLiteral("51"));
  InpKaisyaJoho* s = OpenEdit();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->txtKaisyaName->text(), QStringLiteral("自营店"));

  // Cancel: nothing happens.
  boxes.answerNext(ui::Answer::Cancel);
  Click(s->cmdDelete);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("删除账套，结束编辑。可以吗？"));
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(boxes.seen()[0].defaultButton, ui::Answer::Cancel);
  EXPECT_EQ(Stored("CID", "51"), QStringLiteral("51"));

  boxes.clear();
  boxes.answerNext(ui::Answer::Ok);
  Click(s->cmdDelete);
  Settle();
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("删除账套，结束编辑。可以吗？")});
  EXPECT_TRUE(Stored("CID", "51").isEmpty());
  EXPECT_EQ(Vouchers("51"), 0);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
  EXPECT_FALSE(ListTexts().contains(QStringLiteral("自营店")));
  EXPECT_EQ(menu->controlsForTests().cmbRuzuziData->currentText(), kHousehold);
  EXPECT_EQ(menu->controlsForTests().lblKaisyaName->text(), kHousehold);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QStringLiteral("01"));
  // The household set's period was never set: the screen stays on it.
  ASSERT_EQ(ui::Screen::find<InpKaisyaJoho>(), s);
  EXPECT_EQ(s->txtKaisyaName->text(), kHousehold);
  EXPECT_EQ(s->txtKisyubi->dateText(), QStringLiteral("2026/01/01"));
  EXPECT_EQ(s->windowTitle(), kHousehold + QStringLiteral(" — 2000年度 — 账套选项"));

  // The household set itself is refused before any question.
  boxes.clear();
  Click(s->cmdDelete);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("家计簿不能删除。")});
  EXPECT_EQ(Stored("CID", "01"), QStringLiteral("01"));
}

TEST_F(BooksRecordScreen, DeletingASetClosesTheScreenWhenTheHouseholdSetIsSetUp) {
  Prepare(QStringLiteral("UPDATE T_COMP_MAIN SET KISYU = '2026/01/01', KIMATU = '2026/12/31' WHERE CID = '01'"));
  PrepareCurrentSet("51", "自营店");
  Start();
  InpKaisyaJoho* s = OpenEdit();
  ASSERT_TRUE(s);
  boxes.answerNext(ui::Answer::Ok);
  Click(s->cmdDelete);
  Settle();
  EXPECT_FALSE(ui::Screen::find<InpKaisyaJoho>());
  auto* settings = ui::Screen::find<SyokiSetMenu>();
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->windowTitle(), kHousehold + QStringLiteral(" — 2026年度 — 基础设置"));
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
}

TEST_F(BooksRecordScreen, APresetSetWithoutPeriodOpensFromTheSetListAndLeavesToTheSettingsMenu) {
  Start();
  menu->controlsForTests().cmbRuzuziData->setCurrentIndex(1);  // "02", never set up
  Settle();
  auto* s = ui::Screen::find<InpKaisyaJoho>();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->editMode());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 账套选项"));
  EXPECT_TRUE(s->optHojin->isChecked());
  EXPECT_EQ(s->txtKisyubi->dateText(), QStringLiteral("2026/01/01"));
  Close(s);
  auto* settings = ui::Screen::find<SyokiSetMenu>();
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(BooksRecordScreen, TheNinetyNineSetLimit) {
  // Every registered id taken: the registration is refused.
  for (int id = 51; id <= 99; ++id)
    Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY) VALUES (?, 'x')"), {QString::number(id)});
  Start();
  InpKaisyaJoho* s = OpenNew();
  ASSERT_TRUE(s);
  EXPECT_TRUE(boxes.seen().empty());
  Type(s->txtKaisyaName, QStringLiteral("满"));
  s->txtKisyubi->setDate(QDate(2026, 1, 1));
  s->txtKimatubi->setDate(QDate(2026, 12, 31));
  const qint64 rows = Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN"));
  Click(s->cmdTouroku);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("账套的注册数在99个以内，超过后不能注册。")});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")), rows);
  Close(s);

  // 99 sets: the screen says so once and leaves only "返回上一页".
  for (int id = 10; id <= 50; ++id)
    Prepare(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY) VALUES (?, 'x')"), {QString::number(id)});
  boxes.clear();
  s = OpenNew();
  ASSERT_TRUE(s);
  Settle();
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("账套的注册数在99个以内，超过这个数目就不能注册了。")});
  EXPECT_FALSE(s->txtKaisyaName->isEnabled());
  EXPECT_FALSE(s->txtDaihyoYakusyoku->isEnabled());
  EXPECT_FALSE(s->fraPeriod->isEnabled());
  EXPECT_TRUE(s->cmdBack->isEnabled());
  EXPECT_TRUE(s->cmdBack->hasFocus());
}

// While the previous year is switched in, the record on screen is that
// year's: a save would change the archived year behind the user's back.
TEST_F(BooksRecordScreen, EditModeRefusesToSaveWhileThePreviousYearIsLoaded) {
  Start();
  InpKaisyaJoho* s = OpenEdit();
  ASSERT_TRUE(s);
  quilbo::Run().NowYearLoaded = false;
  QTest::keyClicks(s->txtTel, QStringLiteral("123"));
  Click(s->cmdTouroku);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("正在使用上一年度的数据，不能保存账套信息。")));
  EXPECT_TRUE(Stored("TEL", "01").isEmpty());
  quilbo::Run().NowYearLoaded = true;
}
