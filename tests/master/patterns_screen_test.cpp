// The journal-pattern screen driven offscreen: the edit copy in and back,
// the lists and their type-ahead, the checks, register, modify and delete,
// preview and print of the work copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>

#include "fixtures/printed_pdf.h"
#include "fixtures/screens.h"
#include "fixtures/test_database.h"
#include "master/screens/InpIkkatuSiwake.h"
#include "platform/core/run_state.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using master::InpIkkatuSiwake;

using quilbo::testing::PdfText;

namespace {

using test::Settle;

using test::Type;

// Sends the key to whichever widget holds focus at that moment, so a test follows the focus moves
// the screen makes instead of naming a target.
void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// A list's text as if chosen, without the type-ahead (for setting up checks).
void SetListText(QComboBox* list, const QString& text) {
  // With the list's signals blocked the type-ahead handler never sees this text, so the confirm
  // checks get exactly what was given, even a text no entry starts, such as "999 不存在".
  QSignalBlocker block(list);
  list->setEditText(text);
}

// One row of a pattern table, in the column order that rows() reads and insert() writes. Defaulted
// equality lets whole row lists be compared with EXPECT_EQ.
struct Pattern {
  QString cid, kr, ks, name, description, kind, day;
  bool operator==(const Pattern&) const = default;
};

// Lets gtest print a mismatching Pattern as its seven fields joined by slashes, for example
// 51/101/102/存现/存入银行/1/ with an empty last field.
std::ostream& operator<<(std::ostream& os, const Pattern& p) {
  return os << p.cid.toStdString() << "/" << p.kr.toStdString() << "/" << p.ks.toStdString() << "/"
            << p.name.toStdString() << "/" << p.description.toStdString() << "/" << p.kind.toStdString() << "/"
            << p.day.toStdString();
}

// Each test gets a fresh database holding company 51, a chart of accounts, descriptions, and
// stored patterns for companies 51 and 52. It also gets a shown plain widget as the parent menu
// the screen opens from.
class PatternsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared so that no PDF path from an earlier test carries over into this one.
    report::SetPrintFileForTests(QString());
    quilbo::Run().CurrentCID = "51";
    quilbo::Run().AppFolder = db_.folder();
    quilbo::Run().PeriodLabel = "第 1 期";
    auto& c = db_.connection();
    // The company name and both period dates are what the printed list is later searched for.
    c.exec("INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, KIMATU) VALUES ('51', '某某商店', '2024/01/01', '2024/12/31')");
    // KOCODE, KMCODE, KANNAME, SYORIKBN, SIYOU
    const char* chart[][5] = {
        {"004", "101", "现金", "0", "Y"},      {"005", "102", "银行存款", "0", "Y"},
        {"150", "1021", "银行定期", "0", "Y"}, {"120", "201", "借款", "0", "Y"},
        {"202", "202", "固定科目", "0", "Y"},  {"258", "310", "固定科目", "0", "Y"},
        {"130", "301", "不再使用", "0", "N"},  {"140", "", "无代码", "0", "Y"},
        {"100", "100", "合计科目", "1", "Y"},  {"500", "", "分类节点", "2", "Y"},
    };
    // The chart gives each case the account lists filter on: an unused row (SIYOU N), one without
    // KMCODE, SYORIKBN 1 and 2, and the two 固定科目 rows. The opening test expects only 101, 102,
    // 1021 and 201 to remain.
    for (const auto& r : chart)
      c.exec("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, SIYOU) VALUES (?, ?, ?, ?, ?)",
             {r[0], r[1], r[2], r[3], r[4]});
    // Two descriptions for company 51 in this order, and one for 52 that must never show in 51's
    // list.
    for (const auto& [cid, no, text] : {std::tuple{"51", "001", "早餐费"}, {"51", "002", "早餐"}, {"52", "001", "别的"}})
      c.exec("INSERT INTO T_TEKIYO (CID, TEKINO, TENAME) VALUES (?, ?, ?)", {cid, no, text});
    // stored_[0] and [1] belong to company 51 and [2] to 52. Tests compare against these slices,
    // so the order has to match rows()' ORDER BY CID, KRCODE, KSCODE.
    stored_ = {{"51", "101", "102", "存现", "存入银行", "1", ""},
               {"51", "101", "201", "借款", "借入现金", "4", "25"},
               {"52", "101", "102", "别的账套", "别的", "1", ""}};
    for (const Pattern& p : stored_) insert("T_SI_PATTERN", p);
    // Left over from the last opening, for another set.
    insert("WK_SI_PATTERN", {"52", "9", "9", "旧", "旧", "1", ""});
    menu_ = std::make_unique<QWidget>();
    // The screen hides this parent while it is open and shows it again when it closes, and tests
    // check that through isVisible().
    menu_->show();
  }

  void TearDown() override {
    if (screen_) {
      // The ending flag is raised only around this close and lowered straight after, so it never
      // carries into the next test.
      ui::Screen::setEnding(true);
      screen_->close();
      ui::Screen::setEnding(false);
    }
    // Preview windows are top-level and can outlive the screen, so they are looked up and closed
    // separately.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<report::ReportPreview*>(w)) w->close();
    Settle();
    report::SetPrintFileForTests(QString());
  }

  // The table name is spliced into the statement text, while all seven values are bound.
  void insert(const char* table, const Pattern& p) {
    db_.connection().exec(QStringLiteral("INSERT INTO %1 (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)")
                              .arg(table),
                          {p.cid, p.kr, p.ks, p.name, p.description, p.kind, p.day});
  }

  // Without a cid the %2 slot stays empty and no parameter is bound. Rows come back in key order,
  // so they compare directly with stored_ slices.
  std::vector<Pattern> rows(const char* table, const char* cid = nullptr) {
    std::vector<Pattern> out;
    db::Reader r = db_.connection().read(
        QStringLiteral("SELECT CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT FROM %1 %2 ORDER BY CID, KRCODE, KSCODE")
            .arg(table, cid ? "WHERE CID = ?" : ""),
        cid ? QVariantList{cid} : QVariantList{});
    while (r.next()) out.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6)});
    return out;
  }

  InpIkkatuSiwake* open() {
    // Waiting until the screen is the active window makes sure keystrokes from Type and Press
    // reach it. screen_ keeps the pointer for TearDown.
    screen_ = ui::Screen::open<InpIkkatuSiwake>(menu_.get());
    screen_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_));
    Settle();
    return screen_;
  }

  // Names both accounts through the lists, as the user types them.
  void chooseAccounts(const QString& debit, const QString& credit) {
    InpIkkatuSiwake* s = screen_.data();
    ASSERT_TRUE(s);
    // Focus is set on each list before typing so that list's own type-ahead handles the
    // characters.
    s->cmbKarikata->setFocus();
    Type(debit);
    s->cmbKasikata->setFocus();
    Type(credit);
  }

  quilbo::testing::TestDatabase db_;
  ui::MessageRecorder rec_;
  std::unique_ptr<QWidget> menu_;
  // QPointer turns null once the screen is deleted, which is how tests see that it closed.
  QPointer<InpIkkatuSiwake> screen_;
  std::vector<Pattern> stored_;
};

QStringList Entries(const QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

TEST_F(PatternsTest, OpeningCopiesTheSetsRowsAndFillsTheLists) {
  InpIkkatuSiwake* s = open();
  EXPECT_TRUE(s->isLoaded());
  EXPECT_FALSE(menu_->isVisible());
  EXPECT_TRUE(s->windowTitle().endsWith(QStringLiteral("第 1 期 — 汇总分类")));
  // Only company 51's rows are present: both 52's stored row and the leftover 52 work row are
  // absent.
  EXPECT_EQ(rows("WK_SI_PATTERN"), std::vector<Pattern>(stored_.begin(), stored_.begin() + 2));
  // Posting accounts in use with a code, fixed-role accounts left out, by code.
  const QStringList accounts = {"101 现金", "102 银行存款", "1021 银行定期", "201 借款"};
  EXPECT_EQ(Entries(s->cmbKarikata), accounts);
  EXPECT_EQ(Entries(s->cmbKasikata), accounts);
  // Descriptions keep the table's order, 早餐费 before 早餐, rather than sorted order.
  EXPECT_EQ(Entries(s->cmbTekiyou), QStringList({"早餐费", "早餐"}));
  EXPECT_TRUE(s->optTouroku->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), s->cmbKarikata);
  EXPECT_EQ(s->cmdTouroku->text(), QStringLiteral("确 定"));
  EXPECT_EQ(s->cmdTouroku->toolTip(), QStringLiteral("汇总分类登录。"));
  EXPECT_TRUE(s->lblReadMe2->text().startsWith(QStringLiteral("点击“科目”会出现一览表。\n")));
  EXPECT_TRUE(rec_.seen().empty());
  // No letter keys on this screen: X on a button neither leaves nor presses it.
  s->cmdBack->setFocus();
  QTest::keyClick(s->cmdBack, Qt::Key_X);
  Settle();
  EXPECT_FALSE(screen_.isNull());
  EXPECT_TRUE(s->isVisible());
}

TEST_F(PatternsTest, TypeAheadInTheAccountList) {
  InpIkkatuSiwake* s = open();
  QLineEdit* edit = s->cmbKarikata->lineEdit();
  // Typing 1 proposes the first entry starting with it, 101 现金, with the untyped rest selected.
  // Typing 02 over that selection moves the proposal to 102 银行存款.
  Type("1");
  EXPECT_EQ(edit->text(), QStringLiteral("101 现金"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("01 现金"));
  Type("02");
  EXPECT_EQ(edit->text(), QStringLiteral("102 银行存款"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral(" 银行存款"));
  Type("9");  // breaks the match: the notice, then the proposal back
  ASSERT_EQ(rec_.seen().size(), 1u);
  EXPECT_EQ(rec_.seen()[0].text, QStringLiteral("科目未被登录。"));
  // The notice goes through the message recorder with no icon and Quilbo as title.
  EXPECT_EQ(rec_.seen()[0].icon, ui::Icon::None);
  EXPECT_EQ(rec_.seen()[0].title, QStringLiteral("Quilbo"));
  EXPECT_EQ(edit->text(), QStringLiteral("102 银行存款"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral(" 银行存款"));
  Press(Qt::Key_Delete);  // the proposed rest goes, what was typed stays
  EXPECT_EQ(edit->text(), QStringLiteral("102"));
  EXPECT_EQ(rec_.seen().size(), 1u);
  // After msClearInput the next character starts afresh. 9 starts no entry, so the text empties
  // and a second notice is recorded.
  s->msClearInput();
  Type("9");  // a first character that starts no entry
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(rec_.seen().size(), 2u);
}

TEST_F(PatternsTest, DescriptionListFillsTheDescriptionBoxOutsideDeleteMode) {
  InpIkkatuSiwake* s = open();
  s->cmbTekiyou->setFocus();  // entering it checks the accounts
  ASSERT_EQ(rec_.texts(), QStringList({"请选择借方科目。"}));
  // The failed check sends focus back to the debit list, cmbKarikata.
  EXPECT_EQ(QApplication::focusWidget(), s->cmbKarikata);
  rec_.clear();
  chooseAccounts("102", "201");
  s->cmbTekiyou->setFocus();
  EXPECT_TRUE(rec_.seen().empty());
  Type("早");
  // In register mode the completed description is also copied into txtTekiyou.
  EXPECT_EQ(s->cmbTekiyou->currentText(), QStringLiteral("早餐费"));
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("早餐费"));
  // Leaving the list is no choice: the edited description stays.
  s->txtTekiyou->setText(QStringLiteral("早餐费（加班）"));
  Press(Qt::Key_Tab);
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("早餐费（加班）"));

  // In delete mode the same completion leaves txtTekiyou empty and brings no notice, even though
  // the pair 101/102 exists.
  s->optDelete->click();
  chooseAccounts("101", "102");
  s->txtTekiyou->clear();
  s->cmbTekiyou->setFocus();
  Type("早");
  EXPECT_EQ(s->cmbTekiyou->currentText(), QStringLiteral("早餐费"));
  EXPECT_EQ(s->txtTekiyou->text(), QString());
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();
}

// The name and the description box take only what the record files carry.
TEST_F(PatternsTest, NameAndDescriptionTakeOnlyWhatTheFilesCarry) {
  InpIkkatuSiwake* s = open();
  chooseAccounts("102", "201");
  const auto before = rows("WK_SI_PATTERN");
  for (QLineEdit* box : {static_cast<QLineEdit*>(s->txtIkkatuSiwake), static_cast<QLineEdit*>(s->txtTekiyou)}) {
    SCOPED_TRACE(box->objectName().toStdString());
    test::Focus(*box);
    rec_.clear();
    // Both boxes are checked by the shared helper with the same argument, 40. Afterwards the work
    // copy has as many rows as before.
    test::ExpectUnstorableTextRefused(40, rec_);
  }
  EXPECT_EQ(rows("WK_SI_PATTERN").size(), before.size());
}

TEST_F(PatternsTest, DescriptionListIsDisabledWithoutDescriptions) {
  db_.connection().exec("DELETE FROM T_TEKIYO WHERE CID = '51'");
  InpIkkatuSiwake* s = open();
  // With no descriptions for company 51 the list stays disabled, and switching to modify mode does
  // not enable it.
  EXPECT_FALSE(s->cmbTekiyou->isEnabled());
  s->optTeisei->click();
  EXPECT_FALSE(s->cmbTekiyou->isEnabled());
}

TEST_F(PatternsTest, RegisterWritesTheWorkCopyWithBoundTexts) {
  InpIkkatuSiwake* s = open();
  chooseAccounts("102", "201");
  // The name carries quotes, a semicolon and statement text. Row wk[2] shows it stored as given,
  // without the two leading blanks, and 还款'-- stored unchanged with kind 1 and an empty day.
  const QString name = QStringLiteral("it's \"x\"; DROP TABLE T_SI_PATTERN");
  s->txtIkkatuSiwake->setText(QStringLiteral("  ") + name);
  s->txtTekiyou->setText(QStringLiteral("还款'--"));
  s->cmdTouroku->click();
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();
  const auto wk = rows("WK_SI_PATTERN");
  // Three rows: company 51's two, plus the new 102/201 row, which sorts last by KRCODE.
  ASSERT_EQ(wk.size(), 3u);
  EXPECT_EQ(wk[2], (Pattern{"51", "102", "201", name, "还款'--", "1", ""}));
  // Cleared for the next registration; nothing stored before leaving.
  EXPECT_EQ(s->cmbKarikata->currentText(), QString());
  EXPECT_EQ(s->txtIkkatuSiwake->text(), QString());
  EXPECT_EQ(QApplication::focusWidget(), s->cmbKarikata);
  // Registering touches only the work copy; the stored table still has 51's two rows.
  EXPECT_EQ(rows("T_SI_PATTERN", "51").size(), 2u);
}

TEST_F(PatternsTest, EnteringTheDescriptionWithAnExistingPairInRegisterMode) {
  InpIkkatuSiwake* s = open();
  chooseAccounts("101", "102");
  Press(Qt::Key_Return);  // Enter moves on as Tab: into the description box
  // 101/102 is already in the work copy, so in register mode moving on reports the pair and keeps
  // focus on cmbKasikata.
  EXPECT_EQ(rec_.texts(), QStringList({"分类模式未被登录。"}));
  EXPECT_EQ(QApplication::focusWidget(), s->cmbKasikata);
}

// One confirm case: the mode to click, the raw texts for both lists and both boxes, and the single
// message and focus widget expected.
struct Refusal {
  const char* label;
  master::EditMode mode;
  const char* debit;
  const char* credit;
  const char* name;
  const char* description;
  const char* message;
  const char* focus;
};

TEST_F(PatternsTest, ConfirmChecksInOrder) {
  // Cases follow the check order: debit empty or unknown, then credit empty, blank or unknown,
  // then the pair against the mode, then the name and the description. A pair must be absent to
  // register and present to modify or delete, and blanks count as empty.
  const Refusal cases[] = {
      {"no debit", master::EditMode::Register, "", "102 银行存款", "n", "d", "请选择借方科目。", "cmbKarikata"},
      {"unknown debit", master::EditMode::Register, "999 不存在", "102 银行存款", "n", "d", "科目未被登录。", "cmbKarikata"},
      {"no credit", master::EditMode::Register, "101 现金", "  ", "n", "d", "请选择贷方科目。", "cmbKasikata"},
      {"unknown credit", master::EditMode::Modify, "101 现金", "102 银行", "n", "d", "科目未被登录。", "cmbKasikata"},
      {"pair exists", master::EditMode::Register, "101 现金", "102 银行存款", "n", "d", "分类模式未被登录。", "cmbKasikata"},
      {"pair missing", master::EditMode::Modify, "102 银行存款", "101 现金", "n", "d", "分类模式未被登录。", "cmbKasikata"},
      {"pair missing", master::EditMode::Delete, "201 借款", "101 现金", "", "", "分类模式未被登录。", "cmbKasikata"},
      {"no name", master::EditMode::Register, "102 银行存款", "101 现金", "  ", "d", "请输入类别名称。", "txtIkkatuSiwake"},
      {"no description", master::EditMode::Modify, "101 现金", "102 银行存款", "n", " ", "请输入摘要名称。", "txtTekiyou"},
  };
  InpIkkatuSiwake* s = open();
  // The screen stays open across all cases. Each case sets the mode and all texts afresh and
  // clears the recorder before confirming.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    (c.mode == master::EditMode::Register ? s->optTouroku
     : c.mode == master::EditMode::Modify ? s->optTeisei
                                          : s->optDelete)
        ->click();
    SetListText(s->cmbKarikata, QString::fromUtf8(c.debit));
    SetListText(s->cmbKasikata, QString::fromUtf8(c.credit));
    s->txtIkkatuSiwake->setText(QString::fromUtf8(c.name));
    s->txtTekiyou->setText(QString::fromUtf8(c.description));
    rec_.clear();
    s->cmdTouroku->click();
    ASSERT_EQ(rec_.seen().size(), 1u) << rec_.texts().join("|").toStdString();
    EXPECT_EQ(rec_.seen()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(rec_.seen()[0].icon, ui::Icon::None);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
  }
  // No refused confirm changed the work copy.
  EXPECT_EQ(rows("WK_SI_PATTERN"), std::vector<Pattern>(stored_.begin(), stored_.begin() + 2));
}

TEST_F(PatternsTest, ModifyKeepsKindAndDayDeleteRemovesAndLeavingStoresTheSet) {
  InpIkkatuSiwake* s = open();
  s->optTeisei->click();
  chooseAccounts("101", "201");
  // Naming the pair shows its name and description.
  EXPECT_EQ(s->txtIkkatuSiwake->text(), QStringLiteral("借款"));
  EXPECT_EQ(s->txtTekiyou->text(), QStringLiteral("借入现金"));
  s->txtIkkatuSiwake->setText(QStringLiteral("短期借款"));
  // Modify changes only the name: after leaving, the stored 101/201 row still has SETID 4 and
  // SETPT 25.
  s->cmdTouroku->click();
  EXPECT_EQ(s->txtIkkatuSiwake->text(), QString());

  s->optDelete->click();
  // Delete mode disables both boxes. Naming 101/102 still shows its name, and confirming removes
  // the row.
  EXPECT_FALSE(s->txtIkkatuSiwake->isEnabled());
  EXPECT_FALSE(s->txtTekiyou->isEnabled());
  chooseAccounts("101", "102");
  EXPECT_EQ(s->txtIkkatuSiwake->text(), QStringLiteral("存现"));
  s->cmdTouroku->click();
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();

  // Leaving copies the work copy back for company 51 only. Its stored rows become the modified
  // 101/201 row, and 52's row stays.
  s->cmdBack->click();
  Settle();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(menu_->isVisible());
  EXPECT_EQ(rows("T_SI_PATTERN"),
            (std::vector<Pattern>{{"51", "101", "201", "短期借款", "借入现金", "4", "25"}, stored_[2]}));
  // The work copy stays filled after the screen closes.
  EXPECT_EQ(rows("WK_SI_PATTERN").size(), 1u);
}

TEST_F(PatternsTest, FailedCopyBackKeepsTheScreenAndTheEdits) {
  InpIkkatuSiwake* s = open();
  chooseAccounts("201", "101");
  s->txtIkkatuSiwake->setText(QStringLiteral("还款"));
  s->txtTekiyou->setText(QStringLiteral("归还借款"));
  s->cmdTouroku->click();
  auto& c = db_.connection();
  // The trigger makes every insert into the stored table fail, so the copy back fails after the
  // edits were made.
  c.exec("CREATE TRIGGER refuse BEFORE INSERT ON T_SI_PATTERN BEGIN SELECT RAISE(ABORT, 'disk full'); END");

  s->cmdBack->click();
  Settle();
  ASSERT_FALSE(screen_.isNull());
  EXPECT_TRUE(s->isVisible());
  EXPECT_FALSE(menu_->isVisible());
  // The failure is reported once, tagged (msUnForm) and carrying the trigger's text, while the
  // screen stays open and the menu stays hidden.
  ASSERT_EQ(rec_.seen().size(), 1u);
  EXPECT_TRUE(rec_.seen()[0].text.endsWith(QStringLiteral("(msUnForm)"))) << rec_.seen()[0].text.toStdString();
  EXPECT_TRUE(rec_.seen()[0].text.contains(QStringLiteral("disk full")));
  // Nothing half-stored: the set's rows as before; the edits still in the work copy.
  EXPECT_EQ(rows("T_SI_PATTERN"), stored_);
  // Three rows: 51's two, plus the new 201/101 row.
  EXPECT_EQ(rows("WK_SI_PATTERN").size(), 3u);

  // The window's close box takes the same way; once the fault is gone the
  // edits are stored.
  rec_.clear();
  s->close();
  Settle();
  ASSERT_FALSE(screen_.isNull());
  EXPECT_EQ(rec_.seen().size(), 1u);
  // Once the trigger is dropped, the next close stores 51's three rows and returns to the menu.
  c.exec("DROP TRIGGER refuse");
  s->close();
  Settle();
  EXPECT_TRUE(screen_.isNull());
  EXPECT_TRUE(menu_->isVisible());
  EXPECT_EQ(rows("T_SI_PATTERN", "51").size(), 3u);
}

TEST_F(PatternsTest, FailedLoadClosesWithoutTouchingTheStoredRows) {
  // An insert into the work table that fails makes opening fail. It brings one report tagged
  // (msFormInit), registers no screen, shows the menu again and leaves the stored rows untouched.
  db_.connection().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON WK_SI_PATTERN BEGIN SELECT RAISE(ABORT, 'locked'); END");
  // Opened directly rather than through open(), since no window ever becomes active to wait for.
  ui::Screen::open<InpIkkatuSiwake>(menu_.get());
  Settle();
  ASSERT_EQ(rec_.seen().size(), 1u);
  EXPECT_TRUE(rec_.seen()[0].text.endsWith(QStringLiteral("(msFormInit)")));
  EXPECT_EQ(ui::Screen::find<InpIkkatuSiwake>(), nullptr);
  EXPECT_TRUE(menu_->isVisible());
  EXPECT_EQ(rows("T_SI_PATTERN"), stored_);
}

TEST_F(PatternsTest, PreviewAndPrintReportTheWorkCopy) {
  const QString pdf = db_.folder() + "patterns.pdf";
  // With a print file set, cmdInsatu's output can be read back from it as text.
  report::SetPrintFileForTests(pdf);
  InpIkkatuSiwake* s = open();
  chooseAccounts("1021", "101");
  s->txtIkkatuSiwake->setText(QStringLiteral("定期转现金"));
  s->txtTekiyou->setText(QStringLiteral("定期到期"));
  s->cmdTouroku->click();

  // The list covers the whole work copy: the new 1021 row and both rows loaded at opening, but not
  // company 52's 别的账套.
  s->cmdInsatu->click();
  // pdftotext spaces the words as it sees fit: compare without blanks.
  const QString text = PdfText(pdf).remove(' ');
  for (const char* expected : {"汇总分类一览表", "某某商店", "2024/01/01", "2024/12/31", "借方科目", "贷方科目",
                               "定期转现金", "定期到期", "1021", "存现", "借入现金", "第 1 页 共 1 页"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected).remove(' '))) << expected << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("别的账套")));

  s->cmdHyouji->click();
  // Preview opens exactly one visible preview window and records no message.
  EXPECT_EQ(quilbo::testing::VisiblePreviews(), 1);
  EXPECT_TRUE(rec_.seen().empty()) << rec_.texts().join("|").toStdString();
}

TEST_F(PatternsTest, PreviewOfAnEmptyWorkCopyShowsTheNoticePrintStillPrints) {
  // Company 51 then has no stored patterns, so the work copy opens empty.
  db_.connection().exec("DELETE FROM T_SI_PATTERN");
  const QString pdf = db_.folder() + "empty.pdf";
  report::SetPrintFileForTests(pdf);
  InpIkkatuSiwake* s = open();
  s->cmdHyouji->click();
  ASSERT_EQ(rec_.seen().size(), 1u);
  EXPECT_EQ(rec_.seen()[0].text, QStringLiteral("没有符合条件的数据。"));
  EXPECT_EQ(rec_.seen()[0].icon, ui::Icon::Exclamation);
  // No preview window was opened after the notice.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<report::ReportPreview*>(w), nullptr);
  s->cmdInsatu->click();
  // Printing does not refuse an empty list: it still writes a page with the title.
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("汇总分类一览表")));
}

}  // namespace
