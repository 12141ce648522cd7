#pragma once
// A fresh database whose current set "02" has its period set (2024) and its
// working chart built from the shipped master chart, with the month-closing
// rows in place; message boxes recorded; screens opened from a stand-in for
// the settings menu and driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "fixtures/screens.h"
#include "fixtures/test_database.h"
#include "ledger/month_closing.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/report/printers.h"
#include "platform/text/money.h"
#include "screen_platform/ui/Screen.h"
#include "screen_platform/ui/SheetGrid.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

namespace quilbo::mastertest {

inline Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

using test::Settle;

// A key press and release on the focused widget, carrying its text.
inline void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr) << "nothing has the focus";
  QTest::sendKeyEvent(QTest::Press, w, Qt::Key(key), text, mods);
  if (QWidget* now = QApplication::focusWidget())
    QTest::sendKeyEvent(QTest::Release, now, Qt::Key(key), text, mods);
}

// Characters typed one key at a time (digits, '.', '-' and letters).
inline void Type(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.toUpper().unicode();
    int key = Qt::Key_unknown;
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')) key = u;
    else if (u == u'.') key = Qt::Key_Period;
    else if (u == u'-') key = Qt::Key_Minus;
    Key(key, QString(c));
  }
}

// A plain letter key (a screen's button key) pressed where the focus is.
inline void Letter(char letter) { Key(Qt::Key_A + (letter - 'A'), QString(QChar(letter).toLower())); }

// Types an amount into a grid cell and leaves it with Enter, as the user does.
inline void TypeIntoCell(ui::SheetGrid& grid, int row, int col, const QString& text) {
  grid.setFocus(Qt::OtherFocusReason);
  grid.setActiveCell(row, col);
  Key(Qt::Key_F2);
  Key(Qt::Key_A, {}, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  Type(text);
  Key(Qt::Key_Return);
}

// The grid row whose column holds the text, or 0.
inline int FindRow(const ui::SheetGrid& grid, int col, const QString& text) {
  for (int r = 1; r <= grid.maxRows(); ++r)
    if (grid.text(r, col) == text) return r;
  return 0;
}

class MasterTest : public ::testing::Test {
 protected:
  static constexpr const char* kCid = "02";

  void SetUp() override {
    quilbo::Run() = RunState{};
    Clock::setToday(QDate(2024, 5, 20));
    db_ = std::make_unique<testing::TestDatabase>();
    quilbo::Run().CurrentCID = kCid;
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = QStringLiteral("第 1 期");
    quilbo::Run().NowYearLoaded = true;
    db::Connection& c = conn();
    c.exec("UPDATE T_COMP_MAIN SET KISYU = '2024/01/01', KIMATU = '2024/12/31', KISYUM = '2024/01', "
           "PKISYU = '2024年01月01日', PKIMATU = '2024年12月31日', SIINLDAY = '2025/03/31' WHERE CID = ?",
           {kCid});
    c.exec("DELETE FROM WK_COMPANY");
    c.exec("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?", {kCid});
    const QString cols = "KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, BUMONSET, "
                         "HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, "
                         "TYUBUN, SYOBUN, JUN, KISYUMKBN";
    c.exec("DELETE FROM T_KANJO");
    c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols));
    c.exec("DELETE FROM T_KISYUZAN WHERE CID = ?", {kCid});
    c.exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, "
           "KISYUMKBN, RATE) SELECT ?, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN, 0 "
           "FROM MT_KANJO",
           {kCid});
    ASSERT_TRUE(ledger::SetTukisimeData("2024/01", "2024/12"));
    // Every month's totals current, so a screen marking one stale shows.
    c.exec("UPDATE T_TUKISIME SET SYORIFLG = '1', SYORIFLGH = '1'");
    menu = std::make_unique<QWidget>();
    menu->setWindowTitle(QStringLiteral("基础设置"));
    menu->resize(200, 100);
    menu->show();
  }

  void TearDown() override {
    testing::CloseScreens();
    menu.reset();
    Settle();
    report::SetPrintFileForTests(QString());
    Clock::setToday(QDate());
    db_.reset();
  }

  // Opens a screen from the stand-in menu and makes it the active window.
  template <class T, class... Args>
  T* Open(Args&&... args) {
    T* s = ui::Screen::open<T>(menu.get(), ui::OpenerMode::Hide, std::forward<Args>(args)...);
    Settle();
    if (ui::Screen::find<T>() != s) return nullptr;
    s->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(s));
    return s;
  }

  db::Connection& conn() { return db::DbConnection(); }
  void Exec(const QString& sql, const QVariantList& params = {}) { conn().exec(sql, params); }
  QVariant Scalar(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toString(); }
  qint64 Count(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toLongLong(); }
  Money Amount(const QString& sql, const QVariantList& params = {}) {
    return Money::fromRaw(Scalar(sql, params).toLongLong());
  }
  QStringList Column(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    db::Reader r = conn().read(sql, params);
    while (r.next()) out << r.text(0);
    return out;
  }
  // The opening balance of an account in the working chart and in the set's copy.
  void SetOpening(const QString& kocode, const char* amount) {
    Exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(M(amount)), kocode});
    Exec("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?", {db::Bind(M(amount)), kCid, kocode});
  }
  void AddSubAccount(const QString& owner, const QString& hokocode, const QString& name, const char* amount) {
    Exec("INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE, HOCODE, HONAME, KISYUZAN) VALUES (?, ?, ?, ?, ?, ?)",
         {kCid, owner, hokocode, owner + hokocode, name, db::Bind(M(amount))});
  }
  // Makes every later statement of that kind on the table fail.
  void BreakTable(const QString& table, const QString& statement = "UPDATE") {
    Exec(QStringLiteral("CREATE TRIGGER break_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, '%1 损坏'); END")
             .arg(table, statement));
  }
  void RepairTable(const QString& table) { Exec(QStringLiteral("DROP TRIGGER break_%1").arg(table)); }
  // The opening month's flags: account totals, sub-account totals.
  QString OpeningFlags() {
    return Text("SELECT SYORIFLG || SYORIFLGH FROM T_TUKISIME WHERE CID = ? AND DATEYM = '2024/00'", {kCid});
  }
  QString Boxes() const { return boxes.texts().join(QStringLiteral(" | ")); }

  std::unique_ptr<testing::TestDatabase> db_;
  ui::MessageRecorder boxes;
  std::unique_ptr<QWidget> menu;
};

}  // namespace quilbo::mastertest
