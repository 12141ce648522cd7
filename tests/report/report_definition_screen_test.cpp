/*
 * Tests report definitions. ParseDefinition checks the JSON against the schema registry and throws
 * a Failure whose number tells the cause. StoreDefinition and LoadDefinition keep definitions in
 * R_REPORTDEF by name. BuildDatabaseFile loads the JSON files of a reports folder into a new
 * database file, and every shipped definition must parse.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ledger/database_file.h"
#include "ledger/schema.h"
#include "screen_platform/report/report_definition.h"
#include "report_fixture.h"

using namespace quilbo;
using namespace quilbo::report;
using quilbo::testing::StoreDefinition;

namespace {
// Returns the Failure number, or 0 when the definition parses, so a 0 in a case table means
// accepted. Other exception types propagate.
int ErrorOf(const QString& json) {
  try {
    ParseDefinition("R_X", json.toUtf8());
  } catch (const Failure& e) {
    return e.number();
  }
  return 0;
}

// A minimal valid column list that the cases splice in.
const char* kColumns = R"("columns": [{"column": "TEKIYO", "width": 50}])";
}  // namespace

// The report layer knows the tables of the schema registry and no other,
// from the first report on: nothing has to hand them in.
TEST(ReportDefinition, TablesAreTheRegistrys) {
  // A {TABLE.COLUMN} placeholder in the header must resolve to WK_COMPANY with no table setup
  // beforehand.
  const QString header = R"({"source": "T_SKANMT_OUT", "header": [{"left": "{WK_COMPANY.COMPANY}"}], )" +
                         QString(kColumns) + "}";
  EXPECT_EQ(ErrorOf(header), 0);
  // Both lookups return the registry's own entry. RequireReportTable throws a Failure where
  // FindReportTable returns null.
  EXPECT_EQ(FindReportTable(u"T_SKANMT_OUT"), schema::Find(u"T_SKANMT_OUT"));
  EXPECT_EQ(&RequireReportTable(u"WK_COMPANY"), schema::Find(u"WK_COMPANY"));
  EXPECT_EQ(FindReportTable(u"T_NOTHING"), nullptr);
  EXPECT_THROW(RequireReportTable(u"T_NOTHING"), Failure);
}

TEST(ReportDefinition, NamesOutsideTheRegistryAreRefused) {
  struct Case {
    const char* what;
    QString json;
    int error;
  };
  const QString c = kColumns;
  // Table names must match the registry exactly, case included, while column names match in any
  // case. An orderBy entry with extra text is a bad definition rather than an unknown field. A
  // bare {KMNAME} row field is refused in a header. A union needs a table of the same layout other
  // than the source, and it cannot be ordered by ROWID. A form cannot be combined with source and
  // columns. Each form amount must be an amount column of its column's source.
  const Case cases[] = {
      {"plain", "{\"source\": \"T_SKANMT_OUT\", " + c + "}", 0},
      {"column case as the registry ignores it", R"({"source": "T_SKANMT_OUT", "columns": [{"column": "tekiyo", "width": 5}]})", 0},
      {"unknown source", "{\"source\": \"T_NOTHING\", " + c + "}", kUnknownTable},
      {"source with SQL", "{\"source\": \"T_SKANMT_OUT; DROP TABLE T_KANJO\", " + c + "}", kUnknownTable},
      {"source in other case", "{\"source\": \"t_skanmt_out\", " + c + "}", kUnknownTable},
      {"system table", "{\"source\": \"sqlite_master\", " + c + "}", kUnknownTable},
      {"unknown column", R"({"source": "T_SKANMT_OUT", "columns": [{"column": "NOPE", "width": 5}]})", kUnknownField},
      {"unknown order column", "{\"source\": \"T_SKANMT_OUT\", \"orderBy\": [\"NOPE\"], " + c + "}", kUnknownField},
      {"order with SQL", "{\"source\": \"T_SKANMT_OUT\", \"orderBy\": [\"KANKOCODE; DROP TABLE T_KANJO\"], " + c + "}",
       kBadDefinition},
      {"unknown filter column", "{\"source\": \"T_SKANMT_OUT\", \"where\": {\"NOPE\": \"1\"}, " + c + "}", kUnknownField},
      {"unknown group column", "{\"source\": \"T_SKANMT_OUT\", \"group\": {\"column\": \"NOPE\"}, " + c + "}", kUnknownField},
      {"unknown row field", R"({"source": "T_SKANMT_OUT", "columns": [{"text": "{NOPE}", "width": 5}]})", kUnknownField},
      {"unknown header table", "{\"source\": \"T_SKANMT_OUT\", \"title\": \"{T_NONE.PCODE1}\", " + c + "}", kUnknownTable},
      {"unknown header column", "{\"source\": \"T_SKANMT_OUT\", \"title\": \"{T_PRINTKOMOKU.PCODE10}\", " + c + "}",
       kUnknownField},
      {"row field in a header", "{\"source\": \"T_SKANMT_OUT\", \"title\": \"{KMNAME}\", " + c + "}", kUnknownField},
      {"unknown section table", R"({"sections": [{"source": "T_NONE", "columns": [{"column": "A", "width": 5}]}]})",
       kUnknownTable},
      {"not JSON", "{\"source\": ", kBadDefinition},
      {"unknown key", "{\"source\": \"T_SKANMT_OUT\", \"colour\": 1, " + c + "}", kBadDefinition},
      {"no columns", R"({"source": "T_SKANMT_OUT"})", kBadDefinition},
      {"wider than the page", R"({"source": "T_SKANMT_OUT", "columns": [{"column": "TEKIYO", "width": 187}]})",
       kBadDefinition},
      {"decimals on a text", R"({"source": "T_SKANMT_OUT", "columns": [{"column": "TEKIYO", "width": 5, "decimals": 2}]})",
       kBadDefinition},
      {"unknown paper", "{\"source\": \"T_SKANMT_OUT\", \"page\": {\"size\": \"A9\"}, " + c + "}", kBadDefinition},
      {"union of one layout", R"({"source": "T_TOTAL1", "union": ["T_TOTAL_MEISAI"], "columns": [{"column": "KMNAME", "width": 5}]})", 0},
      {"union of another layout", R"({"source": "T_TOTAL1", "union": ["T_SKANMT_OUT"], "columns": [{"column": "KMNAME", "width": 5}]})",
       kBadDefinition},
      {"union with itself", R"({"source": "T_TOTAL1", "union": ["T_TOTAL1"], "columns": [{"column": "KMNAME", "width": 5}]})",
       kBadDefinition},
      {"union of an unknown table", R"({"source": "T_TOTAL1", "union": ["T_NONE"], "columns": [{"column": "KMNAME", "width": 5}]})",
       kUnknownTable},
      {"form", R"({"page": {"size": "B4"}, "form": {"panels": [{"columns": [{"caption": "项目", "width": 60},
         {"caption": "行次", "width": 10, "number": true}, {"caption": "期末数", "width": 30, "source": "P_KESANSYO_E"}],
         "lines": [{"text": "流动资产："}, {"text": "货币资金", "amount": "KIN1"}]}]}})", 0},
      {"form amount outside its source", R"({"form": {"panels": [{"columns": [{"caption": "期末数", "width": 30, "source": "P_KESANSYO_E"}],
         "lines": [{"text": "x", "amount": "KIN89"}]}]}})", kUnknownField},
      {"form source outside the registry", R"({"form": {"panels": [{"columns": [{"caption": "期末数", "width": 30, "source": "P_NONE"}],
         "lines": []}]}})", kUnknownTable},
      {"form amount that is no amount", R"({"form": {"panels": [{"columns": [{"caption": "x", "width": 30, "source": "T_KANJO"}],
         "lines": [{"text": "x", "amount": "KANNAME"}]}]}})", kBadDefinition},
      {"form amount without an amount column", R"({"form": {"panels": [{"columns": [{"caption": "x", "width": 30}],
         "lines": [{"text": "x", "amount": "KIN1"}]}]}})", kBadDefinition},
      {"form with sections", R"({"source": "T_TOTAL1", "columns": [{"column": "KMNAME", "width": 5}], "form": {"panels": []}})",
       kBadDefinition},
      {"form wider than B4", R"({"page": {"size": "B4"}, "form": {"panels": [{"columns": [{"caption": "x", "width": 227}], "lines": []}]}})",
       kBadDefinition},
      {"union ordered by rowid", R"({"source": "T_TOTAL1", "union": ["T_TOTAL_MEISAI"], "orderBy": ["ROWID"], "columns": [{"column": "KMNAME", "width": 5}]})",
       kBadDefinition},
  };
  for (const Case& k : cases) EXPECT_EQ(ErrorOf(k.json), k.error) << k.what;
}

TEST(ReportDefinition, StoringRefusesWhatParsingRefuses) {
  quilbo::testing::TestDatabase t;
  // A refused store must leave no row behind.
  EXPECT_THROW(StoreDefinition(t.connection(), "R_BAD", R"({"source": "T_NONE", "columns": []})"), Failure);
  EXPECT_EQ(t.connection().scalar("SELECT COUNT(*) FROM R_REPORTDEF WHERE RNAME = 'R_BAD'").toInt(), 0);
  // A second store replaces the first.
  StoreDefinition(t.connection(), "R_A", quilbo::testing::kLedgerDefinition);
  // Storing under an existing name replaces the definition, so the first section's source becomes
  // T_SIALL_OUT.
  StoreDefinition(t.connection(), "R_A", R"({"title": "二", "source": "T_SIALL_OUT", "columns": [{"column": "TEKIYO", "width": 9}]})");
  EXPECT_EQ(LoadDefinition(t.connection(), "R_A").sections.at(0).source->name, "T_SIALL_OUT");
  // Long definitions come back whole.
  const QString longTitle(20000, QChar(u'账'));
  StoreDefinition(t.connection(), "R_LONG",
                  QStringLiteral(R"({"title": "%1", "source": "T_SIALL_OUT", "columns": [{"column": "TEKIYO", "width": 9}]})")
                      .arg(longTitle)
                      .toUtf8());
  EXPECT_EQ(LoadDefinition(t.connection(), "R_LONG").title.parts.at(0).text, longTitle);
  // An unknown name throws kReportNotFound.
  try {
    LoadDefinition(t.connection(), "R_NONE");
    ADD_FAILURE();
  } catch (const Failure& e) {
    EXPECT_EQ(e.number(), kReportNotFound);
  }
}

TEST(ReportDefinition, TheDatabaseBuildStoresTheDefinitionFiles) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("data/reports");
  auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(dir.filePath("data/reports/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  // Only .json files become definitions, named after the file, so notes.txt is ignored and one row
  // results.
  write("R_ONE.json", quilbo::testing::kLedgerDefinition);
  write("notes.txt", "not a definition");
  dbfile::BuildDatabaseFile(dir.filePath("Ruzuzi.mdb"), dir.filePath("data"));
  {
    db::Connection c;
    // The built file is opened through a fresh connection to check what was stored.
    c.openDriverString("Driver=SQLite3;Database=" + dir.filePath("Ruzuzi.mdb") + ";");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM R_REPORTDEF").toInt(), 1);
    EXPECT_EQ(LoadDefinition(c, "R_ONE").title.parts.at(0).text, "测试总账");
  }
  // One invalid JSON file makes the whole build throw and leaves no output file.
  write("R_TWO.json", "{ not json");
  EXPECT_THROW(dbfile::BuildDatabaseFile(dir.filePath("Bad.mdb"), dir.filePath("data")), Failure);
  EXPECT_FALSE(QFile::exists(dir.filePath("Bad.mdb")));
  // A data folder that is not there would ship a file without its chart.
  EXPECT_THROW(dbfile::BuildDatabaseFile(dir.filePath("Empty.mdb"), dir.filePath("no-such-folder")), Failure);
  EXPECT_FALSE(QFile::exists(dir.filePath("Empty.mdb")));
}

TEST(ReportDefinition, EveryShippedDefinitionIsValid) {
  // QUILBO_DATA_DIR is set at compile time. Each file's name without its extension is passed as
  // the report name.
  QDir dir(QStringLiteral(QUILBO_DATA_DIR) + "/reports");
  for (const QString& name : dir.entryList({"*.json"}, QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NO_THROW(ParseDefinition(QFileInfo(name).completeBaseName(), f.readAll())) << name.toStdString();
  }
}
