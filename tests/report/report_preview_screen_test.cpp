/*
 * Exercises report preview and PDF output on the fixture database. One test fills a long ledger
 * and checks that the preview lays out only the pages near the viewport, yet numbers the last page
 * against the full count. Another drives toolbar letter keys and checks which of them write the
 * redirected print file and which close the window. A third stores each shipped definition, fills
 * every table it reads with the widest amount, and checks that each amount prints whole.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <limits>

#include "screen_platform/report/print_access_report.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"
#include "report_fixture.h"

using namespace quilbo;
using namespace quilbo::report;
using quilbo::testing::ReportDatabase;
using quilbo::testing::StoreDefinition;

namespace {

// PrintAccessReport returns only a success flag, so the preview it opens is found among the
// top-level widgets; the last match wins, and null means none is open.
ReportPreview* OpenPreview() {
  ReportPreview* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<ReportPreview*>(w)) found = p;
  return found;
}

// One account of n ledger lines: about 40 to a page.
void FillLedger(ReportDatabase& t, int n) {
  auto& c = t.connection();
  // Drops the fixture's three lines so the page count depends on n alone.
  c.exec("DELETE FROM T_SKANMT_OUT");
  // Line i debits 10000 (1.00) and carries a running balance of i × 1.00; numbering from 1 makes
  // the last line read 行n.
  for (int i = 0; i < n; ++i)
    quilbo::testing::AddLedgerLine(c, "004", "100", "现金", "24.01.05", QString::number(i + 1),
                                   QStringLiteral("行%1").arg(i + 1), "601", "办公费", 10000, 0, 10000 * (i + 1));
}

}  // namespace

TEST(ReportPreview, LaysOutOnlyThePagesInSight) {
  ReportDatabase t;
  FillLedger(t, 1200);
  ui::MessageRecorder boxes;
  ASSERT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 0));
  ReportPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  PreviewView* view = preview->view();
  const int pages = view->pageCount();
  EXPECT_GT(pages, 25);
  // Painting the viewport forces layout of the visible pages only, so of more than 25 pages at
  // most 3 are laid out.
  view->viewport()->grab();
  EXPECT_GE(view->pagesLaidOut(), 1);
  EXPECT_LE(view->pagesLaidOut(), 3);
  // The last page, numbered against the whole count.
  view->setCurrentPage(pages);
  EXPECT_EQ(view->currentPage(), pages);
  view->viewport()->grab();
  // Jumping to the end lays out a few pages there, not the 25 or more in between.
  EXPECT_LE(view->pagesLaidOut(), 6);
  const QStringList last = [&] {
    QStringList texts;
    for (const PageItem& i : preview->document().page(pages - 1).items) texts << i.text;
    return texts;
  }();
  // With one account group and per-group numbering, the group's count is the whole count, so page
  // N reads "第N页 共N页".
  EXPECT_TRUE(last.contains(QStringLiteral("第%1页 共%1页").arg(pages)));
  EXPECT_TRUE(last.contains("行1200"));
  delete preview;
}

TEST(ReportPreview, LetterKeysOfTheToolbarPrintAndClose) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool printed, closed;
  };
  // P prints and X closes, with or without Alt; Q does neither.
  const Case cases[] = {{Qt::Key_P, Qt::NoModifier, true, false},
                        {Qt::Key_P, Qt::AltModifier, true, false},
                        {Qt::Key_X, Qt::NoModifier, false, true},
                        {Qt::Key_X, Qt::AltModifier, false, true},
                        {Qt::Key_Q, Qt::NoModifier, false, false}};
  for (const Case& k : cases) {
    // A fresh database and preview for each case, since a case may close and destroy the previous
    // preview.
    ReportDatabase t;
    ui::MessageRecorder boxes;
    ASSERT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 0));
    QPointer<ReportPreview> preview = OpenPreview();
    ASSERT_TRUE(preview);
    const QString pdf = t.file("keys.pdf");
    // Printing goes to this file, so its existence shows that the key printed.
    SetPrintFileForTests(pdf);
    QTest::keyClick(preview->view(), k.key, k.mods);
    // Runs pending deferred deletions so a preview closed by the key is already destroyed and the
    // QPointer reads null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QFileInfo::exists(pdf), k.printed) << k.key << " " << k.mods;
    EXPECT_EQ(preview.isNull(), k.closed) << k.key << " " << k.mods;
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    // For closed cases the pointer is null, and deleting it does nothing.
    delete preview.data();
  }
}

// Every shipped report with the widest amount the books can hold in every
// amount it prints: each printed whole, none cut.
TEST(ReportOutput, EveryDefinitionPrintsTheWidestAmountsWhole) {
  // The widest printed text: all 19 digits with a minus sign.
  const qint64 widest = -std::numeric_limits<qint64>::max();
  QDir dir(QStringLiteral(QUILBO_DATA_DIR) + "/reports");
  const QStringList files = dir.entryList({"*.json"}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    ReportDatabase t;
    auto& c = t.connection();
    c.exec("DELETE FROM T_SKANMT_OUT");
    const QString name = QFileInfo(file).completeBaseName();
    QFile f(dir.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    StoreDefinition(c, name, f.readAll());
    const ReportDefinition d = LoadDefinition(c, name);
    // One row in each table read, every amount column at its widest.
    QMap<QString, int> expected;  // printed text -> times
    // Replaces the table's rows with one row holding the widest value in every Amount column, plus
    // the section's where values so the row passes its filter.
    auto fill = [&](const schema::Table& table, const std::vector<std::pair<QString, QVariant>>& where) {
      QStringList cols, marks;
      QVariantList values;
      for (const schema::Column& col : table.columns)
        if (col.kind == schema::Kind::Amount) {
          cols << col.name;
          marks << "?";
          values << QVariant::fromValue<qlonglong>(widest);
        }
      for (const auto& [col, value] : where) {
        cols << col;
        marks << "?";
        values << value;
      }
      c.exec(QString("DELETE FROM \"%1\"").arg(table.name));
      if (cols.isEmpty())
        c.exec(QString("INSERT INTO \"%1\" DEFAULT VALUES").arg(table.name));
      else
        c.exec(QString("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table.name, cols.join(", "), marks.join(", ")), values);
    };
    for (const SectionDef& s : d.sections) {
      fill(*s.source, s.where);
      for (const schema::Table* u : s.unionWith) fill(*u, s.where);
      // Each amount column prints once per filled table; a source with two union tables gives 3.
      const int rows = 1 + static_cast<int>(s.unionWith.size());
      for (const ColumnDef& col : s.columns)
        if (!col.column.isEmpty() && s.source->columns[s.source->indexOf(col.column)].kind == schema::Kind::Amount)
          expected[Money::fromRaw(widest).format(col.decimals, col.thousands)] += rows;
    }
    for (const FormPanel& p : d.form)
      for (const FormColumn& col : p.columns)
        if (col.source) {
          fill(*col.source, {});
          for (const FormLine& line : p.lines)
            if (!line.amount.isEmpty()) expected[Money::fromRaw(widest).format(2, true)] += 1;
        }
    if (expected.isEmpty()) continue;  // a list without amounts
    const QString pdf = t.file(name + ".pdf");
    RenderReportToPdf(t.databasePath(), name, pdf);
    const QString text = quilbo::testing::Squeezed(quilbo::testing::PdfText(pdf));
    // An ellipsis would mean some text was cut to fit its width.
    EXPECT_FALSE(text.contains(QStringLiteral("…"))) << name.toStdString();
    // Exact counts of each formatted string catch an amount that was split or partly cut.
    for (auto it = expected.begin(); it != expected.end(); ++it)
      EXPECT_EQ(text.count(it.key()), it.value()) << name.toStdString() << " " << it.key().toStdString();
  }
}
