#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "screen_platform/report/print_access_report.h"
#include "report_fixture.h"

using namespace quilbo;
using namespace quilbo::report;
using quilbo::testing::ReportDatabase;
using quilbo::testing::StoreDefinition;

namespace {

// How the group values of a filled table follow each other.
enum class Keys {
  Runs,        // each value in one run of rows, values rising
  Recurring,   // a few values coming back after others (runs the grouped count cannot give)
  SomeBlank,   // rising, every fourth value blank
};

// n rows of random texts and amounts, the group column's values changing
// on average every meanRun rows as keys says.
void Fill(db::Connection& c, const schema::Table& t, const QString& groupColumn, QRandomGenerator& random, int n,
          int meanRun, Keys keys) {
  c.exec(QString("DELETE FROM \"%1\"").arg(t.name));
  QStringList columns, marks;
  for (const schema::Column& col : t.columns) {
    columns << QString("\"%1\"").arg(col.name);
    marks << "?";
  }
  const QString insert = QString("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(t.name, columns.join(","), marks.join(","));
  const QStringList texts = {"", "A1", "购买文具", "7", "某某商店的一个很长很长很长的名字"};
  db::Transaction tx(c);
  int key = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && random.bounded(meanRun) == 0) key = keys == Keys::Recurring ? random.bounded(3) : key + 1;
    QVariantList values;
    for (const schema::Column& col : t.columns) {
      if (col.name == groupColumn)
        values << (keys == Keys::SomeBlank && key % 4 == 3 ? QString("") : QString("K%1").arg(key, 3, 10, QChar('0')));
      else if (col.kind == schema::Kind::Amount || col.kind == schema::Kind::Rate || col.kind == schema::Kind::Integer)
        values << QVariant::fromValue<qlonglong>(random.bounded(3) == 0 ? 0 : random.bounded(1000000) - 500000);
      else
        values << texts[random.bounded(int(texts.size()))];
    }
    c.exec(insert, values);
  }
  tx.commit();
}

struct Book {
  int rows;
  int meanRun;
  Keys keys;
};

void FillBook(db::Connection& c, const ReportDefinition& d, const Book& b, QRandomGenerator& random) {
  for (const SectionDef& s : d.sections) {
    const QString group = s.group ? s.group->column : QString();
    Fill(c, *s.source, group, random, b.rows, b.meanRun, b.keys);
    for (const schema::Table* u : s.unionWith) Fill(c, *u, group, random, random.bounded(b.rows + 1), b.meanRun, b.keys);
  }
}

std::vector<ReportDefinition> ShippedDefinitions(db::Connection& c) {
  std::vector<ReportDefinition> out;
  QDir dir(QStringLiteral(QUILBO_DATA_DIR) + "/reports");
  for (const QString& file : dir.entryList({"*.json"}, QDir::Files)) {
    QFile f(dir.filePath(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString name = QFileInfo(file).completeBaseName();
    StoreDefinition(c, name, f.readAll());
    const ReportDefinition d = LoadDefinition(c, name);
    if (d.form.empty()) out.push_back(d);  // a fixed form has no rows to count
  }
  EXPECT_GE(out.size(), 8u);
  return out;
}

QString Describe(const std::vector<std::vector<RowRun>>& runs) {
  QStringList out;
  for (const auto& section : runs) {
    QStringList s;
    for (const RowRun& r : section) s << QString("%1+%2%3").arg(r.first).arg(r.rows).arg(r.headerEmpty ? "b" : "");
    out << s.join(' ');
  }
  return out.join(" | ");
}

// The laid-out document against its rows: every row printed once, in
// order, and each page numbered within its run of pages against the pages
// that run really has.
void CheckLaidOut(const ReportDocument& doc, const ReportDefinition& d, const std::vector<std::vector<RowRun>>& runs,
                  const std::string& what) {
  quint64 rows = 0;
  for (const auto& section : runs)
    for (const RowRun& r : section) rows += r.rows;
  const int columns = static_cast<int>(d.sections.front().columns.size());
  quint64 printed = 0;
  std::vector<std::pair<int, int>> numbers;  // page N of M, as printed
  static const QRegularExpression number("第 (\\d+) 页.*共 (\\d+) 页");
  for (int p = 0; p < doc.pageCount(); ++p) {
    int body = 0;
    for (const PageItem& item : doc.page(p).items) {
      if (item.kind == PageItem::Box && item.rect.y() > 0) ++body;
      const auto m = number.match(item.text);
      if (m.hasMatch()) numbers.push_back({m.captured(1).toInt(), m.captured(2).toInt()});
    }
    // Boxes: one per caption and per cell.
    printed += body / columns - 1;
  }
  EXPECT_EQ(printed, rows) << what;
  ASSERT_EQ(numbers.size(), static_cast<size_t>(doc.pageCount())) << what;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const auto [n, m] = numbers[i];
    EXPECT_EQ(n, i == 0 || numbers[i - 1].first == numbers[i - 1].second ? 1 : numbers[i - 1].first + 1) << what << " page " << i;
    // The run ends where its count says.
    if (n == m && i + 1 < numbers.size()) {
      EXPECT_EQ(numbers[i + 1].first, 1) << what << " page " << i;
    }
  }
  EXPECT_EQ(numbers.back().first, numbers.back().second) << what;
}

}  // namespace

// The page count printed on the first page comes from the rows the
// database counts; the pages laid out from the rows themselves must come to
// the same. Edge cases for every shipped report: nothing, a page filled
// exactly and one row either side, runs of one row, blank group lines and
// group values that come back after others.
TEST(PageCount, TheCountsGiveThePagesLaidOutForEveryReport) {
  ReportDatabase t;
  auto& c = t.connection();
  for (const ReportDefinition& d : ShippedDefinitions(c)) {
    // A page's rows: the first page of a single run.
    QRandomGenerator random(1);
    FillBook(c, d, Book{300, 1000000, Keys::Runs}, random);
    int perPage = 0;
    {
      const ReportDocument doc = LoadReport(t.databasePath(), d.name);
      int boxes = 0;
      for (const PageItem& item : doc.page(0).items) boxes += item.kind == PageItem::Box;
      perPage = boxes / static_cast<int>(d.sections.front().columns.size()) - 1;
      ASSERT_GT(perPage, 5) << d.name.toStdString();
    }
    const Book cases[] = {
        {0, 1, Keys::Runs},
        {1, 1, Keys::Runs},
        {perPage - 1, 1000000, Keys::Runs},
        {perPage, 1000000, Keys::Runs},
        {perPage + 1, 1000000, Keys::Runs},
        {2 * perPage, 1000000, Keys::Runs},
        {3 * perPage + 1, perPage, Keys::Runs},
        {5 * perPage, 1, Keys::Runs},
        {3 * perPage, perPage / 2, Keys::SomeBlank},
        {3 * perPage, 3, Keys::Recurring},
        {perPage, 1, Keys::Recurring},
    };
    int seed = 0;
    for (const Book& b : cases) {
      QRandomGenerator rows(++seed);
      FillBook(c, d, b, rows);
      const std::string what = d.name.toStdString() + " rows " + std::to_string(b.rows) + " run " +
                               std::to_string(b.meanRun) + " keys " + std::to_string(int(b.keys));
      const auto counted = CountRowRuns(d, c);
      const auto read = ReadRowRuns(d, c);
      ASSERT_EQ(Describe(counted), Describe(read)) << what;
      CheckLaidOut(LoadReport(t.databasePath(), d.name), d, read, what);
    }
  }
}

// The same over random books of random sizes (fixed seeds).
TEST(PageCount, TheCountsGiveThePagesLaidOutForRandomBooks) {
  ReportDatabase t;
  auto& c = t.connection();
  const std::vector<ReportDefinition> defs = ShippedDefinitions(c);
  for (int seed = 1; seed <= 40; ++seed) {
    QRandomGenerator random(seed);
    const ReportDefinition& d = defs[random.bounded(int(defs.size()))];
    const Book b{random.bounded(400), 1 + random.bounded(90), Keys(random.bounded(3))};
    FillBook(c, d, b, random);
    const std::string what = d.name.toStdString() + " seed " + std::to_string(seed);
    const auto read = ReadRowRuns(d, c);
    ASSERT_EQ(Describe(CountRowRuns(d, c)), Describe(read)) << what;
    CheckLaidOut(LoadReport(t.databasePath(), d.name), d, read, what);
  }
}

// A preview of more rows than are read at once shows the rows as they were
// when it was asked for, also on the pages read after the work table
// changed.
TEST(PageCount, PagesReadLaterShowTheRowsAsTheyWere) {
  ReportDatabase t;
  auto& c = t.connection();
  const auto fill = [&](const QString& text, int n) {
    db::Transaction tx(c);
    c.exec("DELETE FROM T_SKANMT_OUT");
    for (int i = 0; i < n; ++i)
      quilbo::testing::AddLedgerLine(c, "004", "100", "现金", "24.01.05", QString::number(i + 1),
                                     QStringLiteral("%1%2").arg(text).arg(i + 1), "601", "办公费", 10000, 0, 10000);
    tx.commit();
  };
  fill("旧行", 5000);
  const ReportDocument doc = LoadReport(t.databasePath(), "R_TEST");
  const int pages = doc.pageCount();
  fill("新行", 10);
  const auto texts = [&](int p) {
    QStringList out;
    for (const PageItem& i : doc.page(p).items) out << i.text;
    return out;
  };
  EXPECT_TRUE(texts(pages - 1).contains("旧行5000"));
  EXPECT_TRUE(texts(pages / 2).filter("旧行").size() > 10);
  EXPECT_TRUE(texts(0).contains("旧行1"));
  EXPECT_TRUE(texts(pages - 1).contains(QStringLiteral("第%1页 共%1页").arg(pages)));
}

// While the report's rows are copied aside the file is held as it was;
// then it is let go: a document still open never keeps the program from
// writing.
TEST(PageCount, TheFileIsLetGoOnceTheRowsAreCopied) {
  ReportDatabase t;
  auto& c = t.connection();
  {
    db::Transaction tx(c);
    for (int i = 0; i < 3000; ++i)
      quilbo::testing::AddLedgerLine(c, "004", "100", "现金", "24.01.05", QString::number(i + 1), "行", "601", "办公费",
                                     10000, 0, 10000);
    tx.commit();
  }
  const ReportDocument doc = LoadReport(t.databasePath(), "R_TEST");
  // A page past the first rows read waits for the copy.
  EXPECT_FALSE(doc.page(doc.pageCount() - 1).items.empty());
  db::Connection writer;
  writer.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;Timeout=100;").arg(t.databasePath()));
  EXPECT_NO_THROW(writer.exec("DELETE FROM T_SKANMT_OUT"));
  EXPECT_FALSE(doc.page(doc.pageCount() / 2).items.empty());
}
