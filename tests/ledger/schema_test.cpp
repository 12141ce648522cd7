/*
 * Checks the schema registry against the database file that TestDatabase builds. Every registered
 * table must exist with its columns in registry order, selected layouts must have the expected
 * count and end columns, and twin tables must share their twin's column order. The T_BACKUP
 * catalogue must list one row per backup file with that table's column count. Further tests cover
 * the shipped rows, the enforced keys and defaults, and the rule that Find accepts only exact
 * registered names. FileColumns supplies the file's actual column names for these comparisons.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "fixtures/test_database.h"
#include "ledger/schema.h"

using namespace quilbo;
using quilbo::testing::TestDatabase;

namespace {
QStringList FileColumns(db::Connection& c, const QString& table) {
  QStringList cols;
  auto r = c.read(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
  while (r.next()) cols << r.text(1);
  return cols;
}
}  // namespace

// The file must hold each registry table with exactly its columns in the same order, the order the
// positional writers address.
TEST(Schema, TheFileHasEveryTableInRegistryOrder) {
  TestDatabase t;
  for (const auto& table : schema::Tables()) {
    EXPECT_EQ(FileColumns(t.connection(), table.name), table.columnNames()) << table.name.toStdString();
  }
}

TEST(Schema, LayoutsMatchTheirDefinitions) {
  // Column count, first and last column of every positional layout.
  struct Case { const char* table; int count; const char* first; const char* last; };
  // Count, first and last column for 22 tables; the end pair catches a column shifted or missing
  // at either end.
  const Case cases[] = {
      {"T_COMP_MAIN", 27, "CID", "RATE"},      {"T_KANJO", 24, "KOCODE", "KISYUMKBN"},
      {"T_KISYUZAN", 11, "CID", "RATE"},       {"T_HOJOKAMOKU", 6, "CID", "KISYUZAN"},
      {"T_SIWAKE", 9, "CID", "RATE"},          {"T_SI_MEISAI", 31, "DENCODE", "ptcode"},
      {"T_DAY_TORAN", 35, "CID", "KIN31"},     {"T_DAY_INPUT", 3, "CID", "OUTYM"},
      {"T_SI_PATTERN", 7, "CID", "SETPT"},     {"T_TEKIYO", 3, "CID", "TENAME"},
      {"T_TUKISIME", 5, "CID", "SYORIDAY"},    {"T_TUKISIMECHECK", 2, "CID", "DATEYM"},
      {"T_TUKIKAN", 7, "CID", "KSRUI"},        {"T_TUKIHOJO", 8, "CID", "KSRUI"},
      {"P_KESANSYO", 66, "CID", "DATEYMD"},    {"BT_KANJO", 25, "CID", "KISYUMKBN"},
      {"T_PRINTKOMOKU", 9, "PCODE1", "PCODE9"}, {"T_SKANMT_OUT", 15, "KANKOCODE", "ZANDAKA"},
      {"T_SKANSUBMT_OUT", 17, "KANKOCODE", "ZANDAKA"}, {"T_SIALL_OUT", 24, "CID", "TEKIYO"},
      {"T_TOTAL_MEISAI", 12, "CID", "ZAN"},    {"P_KESANSYO_S", 88, "KIN1", "KIN88"},
  };
  for (const auto& c : cases) {
    const schema::Table* t = schema::Find(QString::fromLatin1(c.table));
    ASSERT_NE(t, nullptr) << c.table;
    EXPECT_EQ(t->columnCount(), c.count) << c.table;
    EXPECT_EQ(t->columns.front().name, c.first) << c.table;
    EXPECT_EQ(t->columns.back().name, c.last) << c.table;
  }
  // The order-sensitive layouts in full.
  EXPECT_EQ(schema::Find(u"T_SI_MEISAI")->columnNames().join(','),
            "DENCODE,DENMENO,CID,SIDAY,DATEYM,SISYU,"
            "KRKOCODE,KRHOKOCODE,KRBUKBN,KRTKBN,KRTKOCODE,KRTRITU,KRTKIN,KRTKINNO,KRKIN,KRAICODE,KRAIHOCODE,"
            "KSKOCODE,KSHOKOCODE,KSBUKBN,KSTKBN,KSTKOCODE,KSTRITU,KSTKIN,KSTKINNO,KSKIN,KSAICODE,KSAIHOCODE,"
            "TECODE,TEKIYO,ptcode");
  // The writer cases address this layout by position: position 19 is NENDOSU and position 22 is
  // KISYUM.
  EXPECT_EQ(schema::Find(u"T_COMP_MAIN")->columnNames().join(','),
            "CID,COMPANY,CFKN,ZIP,ADRSTDHK,ADRS1,ADRS2,TEL,FAX,TYAKU,TNAME,TFKN,NOMAL,KISYU,KIMATU,GKBN,STKBN,"
            "KANCNG,NENDOSU,PKISYU,PKIMATU,KISYUM,SETURITU,SIHON,SIINLDAY,AICODE,RATE");
  // In the writer cases, position 4 is DENDAY and positions 7 to 9 are YDAYZAN, DAYZAN and RATE.
  EXPECT_EQ(schema::Find(u"T_SIWAKE")->columnNames().join(','),
            "CID,DENCODE,DENNO,DENDAY,SAKUSEIDAY,KESSAN,YDAYZAN,DAYZAN,RATE");
  EXPECT_EQ(schema::Find(u"T_SKANSUBMT_OUT")->columnNames().join(','),
            "KANKOCODE,SIDAY,DENNO,DENMENO,JUN,KMCODE,HOCODE,KMNAME,HONAME,AICODE,AIHOCODE,AINAME,AIHONAME,"
            "TEKIYO,KRKIN,KSKIN,ZANDAKA");
}

TEST(Schema, TwinsShareTheirTablesOrder) {
  // A table with twinOf set must list exactly its twin's columns, and at least 16 such tables must
  // exist.
  int twins = 0;
  for (const auto& t : schema::Tables()) {
    if (t.twinOf.isEmpty()) continue;
    ++twins;
    EXPECT_EQ(t.columnNames(), schema::Find(t.twinOf)->columnNames()) << t.name.toStdString();
  }
  EXPECT_GE(twins, 16);
  // BT_KANJO is the set id followed by the working chart.
  QStringList bt = schema::Find(u"BT_KANJO")->columnNames();
  // takeFirst removes the leading CID, so BT_KANJO's remaining 24 columns must equal T_KANJO's.
  EXPECT_EQ(bt.takeFirst(), "CID");
  EXPECT_EQ(bt, schema::Find(u"T_KANJO")->columnNames());
}

TEST(Schema, CatalogueRowsMatchTheirTables) {
  TestDatabase t;
  // SEQNO must run 1, 2, 3 without gaps, and TEXTNAME is "T_" plus the number padded to three
  // digits (7 gives "T_007"). KEISIKI must name a registry table, and FLPNO must equal its column
  // count in both the registry and the file. There are 23 rows in all.
  auto r = t.connection().read("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO");
  int n = 0;
  while (r.next()) {
    ++n;
    EXPECT_EQ(r.integer(0), n);
    EXPECT_EQ(r.text(1), QStringLiteral("T_%1").arg(n, 3, 10, QLatin1Char('0')));
    const schema::Table* table = schema::Find(r.text(3));
    ASSERT_NE(table, nullptr) << r.text(3).toStdString();
    EXPECT_EQ(r.integer(2), table->columnCount()) << r.text(3).toStdString();
    EXPECT_EQ(FileColumns(t.connection(), r.text(3)).size(), r.integer(2));
  }
  EXPECT_EQ(n, 23);
}

TEST(Schema, ShippedContent) {
  TestDatabase t;
  auto& c = t.connection();
  // The password rows exist and are empty.
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TUKISIMECHECK WHERE CID IN ('P1','P2') AND DATEYM = ''").toInt(), 2);
  // Preset sets: "01" the household set, every preset below "51" with the
  // placeholder period and cash account "004".
  auto r = c.read("SELECT CID, KISYU, AICODE FROM T_COMP_MAIN ORDER BY CID");
  int n = 0;
  while (r.next()) {
    ++n;
    // This is a text comparison: every preset CID must sort before "51", so "01" passes while "51"
    // itself would fail.
    EXPECT_LT(r.text(0), QString("51"));
    EXPECT_EQ(r.text(1), "2000/01/01");
    EXPECT_EQ(r.text(2), "004");
  }
  EXPECT_GE(n, 2);
  EXPECT_EQ(c.scalar("SELECT COMPANY FROM T_COMP_MAIN WHERE CID='01'").toString(), "家庭账簿");
  // WK_COMPANY ships empty.
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM WK_COMPANY").toInt(), 0);
}

TEST(Schema, EnforcedKeysAndDefaults) {
  TestDatabase t;
  auto& c = t.connection();
  // Each statement is run twice: the first insert succeeds, and the second must throw a Failure
  // that reports a duplicate key.
  for (const char* sql : {"INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM) VALUES ('01','004','2024/01')",
                          "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM) VALUES ('01','004','01','2024/01')"}) {
    c.exec(sql);
    try {
      c.exec(sql);
      ADD_FAILURE() << sql;
    } catch (const Failure& e) {
      EXPECT_TRUE(e.isDuplicateKey());
    }
  }
  // Numeric columns default to 0; codes keep their leading zeros.
  EXPECT_EQ(c.scalar("SELECT KRTOTAL + KSRUI FROM T_TUKIKAN").toLongLong(), 0);
  EXPECT_EQ(c.scalar("SELECT KANKOCODE FROM T_TUKIKAN").toString(), "004");
  // The opening month sorts before the year's months.
  c.exec("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM) VALUES ('01','004','2024/00')");
  EXPECT_EQ(c.scalar("SELECT DATEYM FROM T_TUKIKAN ORDER BY DATEYM").toString(), "2024/00");
}

TEST(Schema, VariableTableNamesComeOnlyFromTheWhitelist) {
  // Find is an exact, case-sensitive lookup in the registry: appended SQL or lower case gives
  // null, and Require throws for names outside it, SQLite's own table included.
  EXPECT_NE(schema::Find(u"BT_SIWAKE"), nullptr);
  EXPECT_EQ(schema::Find(u"T_SIWAKE; DROP TABLE T_KANJO"), nullptr);
  EXPECT_EQ(schema::Find(u"t_siwake"), nullptr);
  EXPECT_THROW(schema::Require(u"sqlite_master"), Failure);
}
