/*
 * Builds in a TestDatabase a set 01 with current-year rows, archived copies of the year before in
 * the BT_ tables, and rows of set 02 beside it, with texts holding commas, quotes, full-width
 * characters and negative amounts. Tests call Export to write the set into a fresh temporary
 * folder and ImportFrom to read it back with a chosen character list. They then compare Snapshot
 * or SetRows taken before and after. Every message the exchange would show is collected in boxes,
 * and Edit changes one exported file by hand so a file's own fault can be tested.
 */
#pragma once
// A set with rows in every catalogued table (texts with commas, quotes and
// full-width characters, an archive of the year before, another set beside
// it), for the tests of the edition exchange.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "fixtures/result_texts.h"
#include "fixtures/test_database.h"
#include "ledger/schema.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/file_set.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"
#include "platform/text/money.h"

namespace quilbo::testing {


// Amounts are stored as the raw integer of a Money value, so "1500" and "-122.5" are bound as that
// integer and never as text.
inline qlonglong A(const char* amount) { return Money::parse(QString::fromLatin1(amount))->raw(); }

inline QString ReadText(const QString& path) {
  QFile f(path);
  // A missing file reads as "<missing>", so a comparison fails with a visible value instead of
  // stopping the test.
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return text::FromGbk(f.readAll());
}

inline void WriteText(const QString& path, const QString& text) {
  QFile f(path);
  // Truncate makes sure that a shorter replacement text leaves nothing of the old file behind.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text::ToGbk(text));
}

inline QStringList FileNames(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// Snapshot and SetRows both walk the tables in this order, so two results compare line by line.
inline const char* const kTables[] = {"T_KANJO",       "T_COMP_MAIN",   "T_SIWAKE",     "T_SI_MEISAI",   "T_DAY_INPUT",
                               "T_SI_PATTERN",  "T_DAY_TORAN",   "T_KISYUZAN",   "T_HOJOKAMOKU",  "T_TEKIYO",
                               "T_TUKISIME",    "BT_KANJO",      "BT_COMP_MAIN", "BT_SIWAKE",     "BT_SI_MEISAI",
                               "BT_DAY_INPUT",  "BT_SI_PATTERN", "BT_DAY_TORAN", "BT_KISYUZAN",   "BT_HOJOKAMOKU",
                               "BT_TEKIYO",     "BT_TUKISIME",   "BT_KESANSYO",  "T_TUKIKAN",     "T_TUKIHOJO",
                               "WK_COMPANY"};

class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run().CurrentCID = QStringLiteral("01");
    quilbo::Run().NowYearLoaded = true;
    quilbo::Run().PeriodLabel = QStringLiteral("2000年度");
    auto& c = t.connection();
    // T_KANJO takes its column names, so only those columns are copied from MT_KANJO. BT_KANJO
    // gets the same rows with CID '01' in front, limited to codes below '010'.
    const QStringList cols = schema::Require(u"T_KANJO").columnNames();
    c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols.join(u", ")));
    c.exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = '004'", {A("1500")});
    c.exec(QStringLiteral("INSERT INTO BT_KANJO (CID, %1) SELECT '01', %1 FROM MT_KANJO WHERE KOCODE < '010'")
               .arg(cols.join(u", ")));
    c.exec("UPDATE T_COMP_MAIN SET COMPANY = ?, ADRS1 = ?, TEL = ? WHERE CID = '01'",
           {QStringLiteral("家庭账簿, 测试"), QStringLiteral("北京市 海淀区  1号"), QStringLiteral("010-1234 (总机)")});
    c.exec("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN WHERE CID = '01'");
    // The archived books record is moved back one year, so its dates differ from the current
    // record's.
    c.exec("UPDATE BT_COMP_MAIN SET KISYU = '1999/01/01', KIMATU = '1999/12/31', PKISYU = '1999年01月01日', "
           "PKIMATU = '1999年12月31日', KISYUM = '1999/01'");
    c.exec("DELETE FROM WK_COMPANY");
    c.exec("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = '01'");
    // Takes eleven values per row. Set 02 gets a row only in T_KISYUZAN, which must survive any
    // exchange of set 01.
    const QString kisyuzan = "INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    for (const char* table : {"T_KISYUZAN", "BT_KISYUZAN"}) {
      c.exec(kisyuzan.arg(table), {"01", "004", "100", "现金", A("1500"), 1, "Y", "", "N", "", 0});
      c.exec(kisyuzan.arg(table), {"01", "005", "101", "银行", A("-122.5"), 2, "Y", "004", "Y", "1", 0});
    }
    c.exec(kisyuzan.arg("T_KISYUZAN"), {"02", "004", "100", "其他", A("7"), 1, "Y", "", "N", "", 0});
    for (const char* table : {"T_HOJOKAMOKU", "BT_HOJOKAMOKU"})
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', '005', '01', '1', ?, ?)").arg(table),
             {QStringLiteral("工商银行 (北京), 活期"), A("1500")});
    const QString siwake = "INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?)";
    for (const char* table : {"T_SIWAKE", "BT_SIWAKE"}) {
      // BT_ tables hold the archived year, so their dates use 1999 and the T_ tables use 2000.
      const QString y = table[0] == 'B' ? "1999" : "2000";
      c.exec(siwake.arg(table), {"01", "1", "1", y + "/01/01", y + "/01/01", "0", A("0"), A("1500"), 0});
      c.exec(siwake.arg(table), {"01", "2", "2", y + "/01/02", y + "/01/02", "0", A("1500"), A("1500"), 0});
    }
    for (const char* table : {"T_SI_MEISAI", "BT_SI_MEISAI"}) {
      const QString y = table[0] == 'B' ? "1999" : "2000";
      Line(table, "1", "1", "01", y, QStringLiteral("买菜, 水果  \"新鲜\""), "1500");
      Line(table, "2", "1", "01", y, QStringLiteral("零钱 ~!@#$%^&*()_+{}|:<>?"), "-12.25");
    }
    Line("T_SI_MEISAI", "1", "1", "02", "2000", QStringLiteral("其他账套"), "99");
    for (const char* table : {"T_DAY_INPUT", "BT_DAY_INPUT"}) {
      const QString y = table[0] == 'B' ? "1999" : "2000";
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', ?, ?)").arg(table), {y + "/01", y + "年1月"});
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', ?, ?)").arg(table), {y + "/11", y + "年11月"});
    }
    for (const char* table : {"T_SI_PATTERN", "BT_SI_PATTERN"})
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', '004', '005', ?, ?, '1', ?)").arg(table),
             {QStringLiteral("存款"), QStringLiteral("存入银行"), QStringLiteral("每月 1日")});
    for (const char* table : {"T_DAY_TORAN", "BT_DAY_TORAN"}) {
      const QString y = table[0] == 'B' ? "1999" : "2000";
      // Four leading values plus 31 day amounts make the 35 placeholders. Only day 1 (1500) and
      // day 2 (300) are nonzero.
      QVariantList v = {"01", "004", y + "/01", "100"};
      for (int d = 1; d <= 31; ++d) v << (d == 1 ? A("1500") : d == 2 ? A("300") : qlonglong(0));
      QStringList marks;
      for (int i = 0; i < 35; ++i) marks << "?";
      c.exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(',')), v);
    }
    for (const char* table : {"T_TEKIYO", "BT_TEKIYO"})
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', '001', ?)").arg(table), {QStringLiteral("水电费　（月）")});
    c.exec("INSERT INTO T_TEKIYO VALUES ('02', '001', '其他账套')");
    for (const char* table : {"T_TUKISIME", "BT_TUKISIME"}) {
      const QString y = table[0] == 'B' ? "1999" : "2000";
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', ?, '1', '1', ?)").arg(table), {y + "/00", y + "/02/01"});
      c.exec(QStringLiteral("INSERT INTO %1 VALUES ('01', ?, '1', '0', ?)").arg(table), {y + "/01", y + "/02/01"});
    }
    // CID, 64 amounts and a closing date make the 66 placeholders. Only the first amount, 123.45,
    // is nonzero.
    QVariantList kes = {"01"};
    for (int i = 1; i <= 64; ++i) kes << A(i == 1 ? "123.45" : "0");
    kes << "1999/12/31";
    QStringList marks;
    for (int i = 0; i < 66; ++i) marks << "?";
    c.exec(QStringLiteral("INSERT INTO BT_KESANSYO VALUES (%1)").arg(marks.join(',')), kes);
    // T_TUKIKAN rows for both sets; SetRows leaves this table out.
    c.exec("INSERT INTO T_TUKIKAN VALUES ('01', '004', '2000/01', 1, 2, 3, 4)");
    c.exec("INSERT INTO T_TUKIKAN VALUES ('02', '004', '2000/01', 1, 2, 3, 4)");
  }

  void Line(const char* table, const char* dencode, const char* menu, const char* cid, const QString& year,
            const QString& tekiyo, const char* amount) {
    // dencode is also the day of the date, so "1" gives year + "/01/01". Six leading values,
    // eleven per side for two sides and three trailing ones make 31 placeholders.
    QVariantList v = {dencode, menu, cid, year + "/01/0" + dencode, year + "/01", "0"};
    for (int side = 0; side < 2; ++side) {
      // Side 0 uses code 004 and side 1 uses 005, and both carry the same amount.
      v << (side ? "005" : "004") << "" << "" << "0" << "" << 0 << 0 << 0 << A(amount) << "" << "";
    }
    v << "001" << tekiyo << "";
    QStringList marks;
    for (int i = 0; i < 31; ++i) marks << "?";
    t.connection().exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(',')), v);
  }

  // Every row of the set's tables (and of the other set), as text.
  QStringList Snapshot() {
    QStringList out;
    auto& c = t.connection();
    for (const char* name : kTables) {
      const schema::Table& table = schema::Require(QString::fromLatin1(name));
      QStringList cols;
      for (const auto& col : table.columns) cols << QStringLiteral("\"%1\"").arg(col.name);
      // Ordering by every column makes the row order the same across runs, whatever order the rows
      // were written in.
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %1").arg(cols.join(','), table.name));
      while (r.next()) {
        QStringList row;
        for (int i = 0; i < cols.size(); ++i) row << r.text(i);
        out << table.name + ": " + row.join('|');
      }
    }
    return out;
  }

  // The set's rows as an exchange carries them: every catalogued table and
  // the books-record copy, without the month flags and the totals, which an
  // import resets on purpose.
  QStringList SetRows() {
    QStringList out;
    auto& c = t.connection();
    for (const char* name : kTables) {
      const schema::Table& table = schema::Require(QString::fromLatin1(name));
      // These tables are skipped because an import resets them.
      if (table.name == "T_TUKIKAN" || table.name == "T_TUKIHOJO") continue;
      QStringList cols;
      for (const auto& col : table.columns) cols << QStringLiteral("\"%1\"").arg(col.name);
      // Only the key columns of T_TUKISIME are compared, which leaves out the month flags that an
      // import resets.
      if (table.name == "T_TUKISIME") cols = QStringList{"CID", "DATEYM"};
      // Filtering on CID only where the table has that column keeps set 02's rows out of the
      // comparison.
      const QString where = table.indexOf("CID") >= 0 ? QStringLiteral(" WHERE CID = '01'") : QString();
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY %1").arg(cols.join(','), table.name, where));
      while (r.next()) {
        QStringList row;
        for (int i = 0; i < cols.size(); ++i) row << r.text(i);
        out << table.name + ": " + row.join('|');
      }
    }
    return out;
  }

  QString Value(const QString& sql) { return t.connection().scalar(sql).toString(); }

  QString Export() {
    auto dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->path();
    // The folder is kept in dirs, so it lives until the fixture ends rather than being deleted
    // when Export returns.
    dirs.push_back(std::move(dir));
    EXPECT_TRUE(ExportTo(path)) << boxes.join('\n').toStdString();
    return path;
  }
  // The export and the import as their screen runs them, with no question
  // asked but the one handed in (another program holding the database file
  // is not asked about again): the boxes noted in boxes, the import's notice
  // after a success first; true on success.
  bool ExportTo(const QString& folder) {
    return NoteResult(maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder), boxes);
  }
  bool ImportFrom(const QString& folder, maintenance::CharacterList list, maintenance::ImportOutcome* outcome = nullptr,
                  const maintenance::UncheckedQuestion& askUnchecked = {}) {
    maintenance::EditionImportQuestions questions;
    // The progress callbacks do nothing, and a database held by another program is not retried.
    questions.working = questions.waiting = questions.resumed = [] {};
    questions.readUnchecked = askUnchecked;
    questions.retryWhileInUse = [] { return false; };
    maintenance::ImportOutcome imported;
    const Result r = maintenance::ImportEditionRetrying(quilbo::Run().CurrentCID, folder, list, questions, &imported);
    // The import's notice goes into boxes before NoteResult adds the result's own texts, and only
    // when the import succeeded.
    if (r) boxes << maintenance::ImportNotice(imported);
    if (r && outcome) *outcome = imported;
    return NoteResult(r, boxes);
  }
  QString File(const QString& folder, int seqNo) {
    // For example, seqNo 5 gives T_005.txt in that folder.
    return QDir(folder).filePath(QStringLiteral("T_%1.txt").arg(seqNo, 3, 10, QLatin1Char('0')));
  }
  // A file changed by hand; the folder then reads as the other edition's,
  // without a set record, so the file's own fault is what refuses it.
  void Edit(const QString& folder, int seqNo, const QString& from, const QString& to) {
    QFile::remove(QDir(folder).filePath(maintenance::FolderRecordName()));
    const QString text = ReadText(File(folder, seqNo));
    // Checks that the text is there first; otherwise replace would change nothing and the test
    // would pass without editing the file.
    ASSERT_TRUE(text.contains(from)) << from.toStdString() << " not in " << text.toStdString();
    WriteText(File(folder, seqNo), QString(text).replace(from, to));
  }

  quilbo::testing::TestDatabase t;
  QStringList boxes;  // the boxes the screen shows
  // Holds the temporary folders made by Export, so each one is removed with the fixture.
  std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};


}  // namespace quilbo::testing
