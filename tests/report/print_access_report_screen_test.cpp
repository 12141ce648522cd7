/*
 * Tests report layout and the PrintAccessReport entry point against a fixture database that holds
 * the R_TEST ledger definition. The ReportOutput tests load a stored definition with LoadReport,
 * or render it with RenderReportToPdf, and check the laid-out pages: their text items, page
 * counts, group headings repeated on each page, section order and union ordering. The
 * PrintAccessReport tests call the entry point with mode 0 (preview window), mode 1 (print) and
 * other modes. ui::MessageRecorder captures the message boxes, and preview windows are found among
 * the top-level widgets. Tests that count previews first delete leftover ones, so each count
 * starts from zero.
 */
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "screen_platform/report/print_access_report.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"
#include "report_fixture.h"

using namespace quilbo;
using namespace quilbo::report;
using quilbo::testing::ReportDatabase;
using quilbo::testing::StoreDefinition;

namespace {
// Joins an error number to its text in expected messages, as in "No:2103" + CR + text.
const QChar CR(13);

// qobject_cast yields null for any other widget, so only top-level ReportPreview windows are
// collected.
std::vector<ReportPreview*> Previews() {
  std::vector<ReportPreview*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<ReportPreview*>(w)) out.push_back(p);
  return out;
}

// Deleting the windows, rather than closing them, removes them at once without waiting for
// deferred deletion.
void CloseAllPreviews() {
  for (ReportPreview* p : Previews()) delete p;
}
}  // namespace

// Renders R_TEST to a PDF and checks that the extracted text holds the title, headings, column
// captions, amounts and the page footer. Failures print the whole text.
TEST(ReportOutput, PdfHoldsTheLedger) {
  ReportDatabase t;
  const QString pdf = t.file("ledger.pdf");
  RenderReportToPdf(t.databasePath(), "R_TEST", pdf);
  const QString text = quilbo::testing::PdfText(pdf);
  for (const char* expected : {"测试总账", "某某商店", "2024年1月 — 2024年3月", "《税法》", "科目：100 现金",
                               "科目：102 银行存款", "日期", "凭证号", "对方科目", "借方金额", "结转余额", "1,000.00",
                               "购买文具", "601 办公费", "1,234.50", "-234.50", "5,000.00", "第1页 共1页"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // One page per account.
  EXPECT_EQ(quilbo::testing::PdfPages(pdf), 2);
  // Zero amounts print blank where the definition says so.
  EXPECT_FALSE(text.contains(QRegularExpression("(^|\\s)0\\.00(\\s|$)"))) << text.toStdString();
}

// Each case pairs a number of ledger lines for account 100 with the expected page count. With 0
// lines there is still one page, with title and captions but no account heading. 150 lines run to
// 4 pages.
TEST(ReportOutput, LongGroupsRunOverPagesWithTheirHeaderAndNumbers) {
  struct Case {
    int lines;  // ledger lines of one account
    int pages;
  };
  for (const Case& k : {Case{0, 1}, Case{1, 1}, Case{60, 2}, Case{150, 4}}) {
    ReportDatabase t;
    auto& c = t.connection();
    // Empties the fixture's ledger rows, so each case holds only the lines it adds.
    c.exec("DELETE FROM T_SKANMT_OUT");
    // Row i has the summary text 行i, which the regex below counts, and a running balance of 10000
    // * (i + 1).
    for (int i = 0; i < k.lines; ++i)
      quilbo::testing::AddLedgerLine(c, "004", "100", "现金", "24.01.05", QString::number(i + 1),
                                     QStringLiteral("行%1").arg(i + 1), "601", "办公费", 10000, 0, 10000 * (i + 1));
    ReportDocument doc = LoadReport(t.databasePath(), "R_TEST");
    ASSERT_EQ(doc.pageCount(), k.pages) << k.lines;
    int printed = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
      const Page page = doc.page(p);
      QStringList texts;
      for (const auto& item : page.items) texts << item.text;
      EXPECT_TRUE(texts.contains("测试总账"));
      EXPECT_TRUE(texts.contains("摘要"));
      // The account heading appears on every page, continuation pages included, but only when the
      // account has rows.
      EXPECT_EQ(texts.contains("科目：100 现金"), k.lines > 0) << p;
      EXPECT_TRUE(texts.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(k.pages))) << p;
      printed += static_cast<int>(texts.filter(QRegularExpression("^行\\d+$")).size());
      // Nothing below the bottom margin but the page number.
      for (const auto& item : page.items) EXPECT_LE(item.rect.bottom(), 297 - 12 + 0.01);
    }
    // Rows counted over all pages must equal the lines added, so no row is lost or repeated at a
    // page break.
    EXPECT_EQ(printed, k.lines);
  }
}

// A group's line never stands alone at the foot of a page: when no row of
// the group fits below it, the line moves to the next page with the group.
// The groups' row counts put a group's start on the last line of a page
// (and one line before or after it), on the first page and further on.
TEST(ReportOutput, AGroupLineNeverEndsAPage) {
  ReportDatabase t;
  auto& c = t.connection();
  QByteArray flowing = quilbo::testing::kLedgerDefinition;
  // With pageBreak false the groups flow on one after another instead of each starting a page.
  // QByteArray::replace does nothing when its anchor is absent, so the ASSERT checks that the edit
  // took.
  flowing.replace(R"("group": {"column": "KANKOCODE", )", R"("group": {"column": "KANKOCODE", "pageBreak": false, )");
  ASSERT_TRUE(flowing.contains(R"("pageBreak": false)"));
  StoreDefinition(c, "R_FLOW", flowing);
  // Indexed by group number; each entry is code, account number and name, and the heading shows
  // the last two.
  const QStringList accounts[] = {{"004", "100", "现金"}, {"005", "102", "银行存款"}, {"006", "103", "其他货币资金"}};
  // Replaces the work table with groups[g] rows for account g. Summaries such as g1r3 let the
  // regex recover the group index.
  const auto fill = [&](const std::vector<int>& groups) {
    db::Transaction tx(c);
    c.exec("DELETE FROM T_SKANMT_OUT");
    for (size_t g = 0; g < groups.size(); ++g)
      for (int i = 1; i <= groups[g]; ++i)
        quilbo::testing::AddLedgerLine(c, accounts[g][0], accounts[g][1], accounts[g][2], "24.01.05",
                                       QString::number(i), QStringLiteral("g%1r%2").arg(g).arg(i), "601", "办公费",
                                       10000, 0, 10000 * i);
    tx.commit();
  };
  // Capture 1 is the group's index into accounts.
  static const QRegularExpression rowText("^g(\\d)r\\d+$");
  // The rows a page holds, from one long group.
  fill({200});
  // Rows on page 0 when a single 200-row group fills it. The ASSERT keeps perPage - 3 and the
  // other cases positive.
  int perPage = 0;
  for (const PageItem& i : LoadReport(t.databasePath(), "R_FLOW").page(0).items)
    perPage += rowText.match(i.text).hasMatch();
  ASSERT_GT(perPage, 10);

  // For example, with perPage 40, {39, 3} starts group 1 right after row 39. {38, 3} and {40, 3}
  // start it one line earlier and one line later. The 2 * perPage cases do the same on page 2.
  const std::vector<int> cases[] = {
      {perPage - 2, 3},     {perPage - 1, 3}, {perPage, 3},
      {2 * perPage - 2, 3}, {2 * perPage - 1, 3},
      {perPage - 3, 1, 3},  // a group of one row, then a group starting on the last line
  };
  // Failures are labelled with the row counts, e.g. "rows 38 3".
  for (const std::vector<int>& groups : cases) {
    std::string what = "rows";
    for (int n : groups) what += " " + std::to_string(n);
    SCOPED_TRACE(what);
    fill(groups);
    const ReportDocument doc = LoadReport(t.databasePath(), "R_FLOW");
    int printed = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
      // The group lines and rows of the page, top to bottom.
      std::vector<PageItem> lines;
      // Keeps only group headings and data rows, leaving out title, captions and footer.
      for (const PageItem& i : doc.page(p).items)
        if (i.kind == PageItem::Text && (i.role == FontRole::Group || rowText.match(i.text).hasMatch()))
          lines.push_back(i);
      // After sorting by top edge, the last element is the lowest line of the page. stable_sort
      // keeps items at an equal top in their page order.
      std::stable_sort(lines.begin(), lines.end(),
                       [](const PageItem& a, const PageItem& b) { return a.rect.top() < b.rect.top(); });
      ASSERT_FALSE(lines.empty()) << "page " << p;
      EXPECT_NE(lines.back().role, FontRole::Group) << "page " << p << " ends with " << lines.back().text.toStdString();
      // Each group line stands right above a row of its own group.
      for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].role != FontRole::Group) {
          ++printed;
          continue;
        }
        // A heading with nothing after it gets an empty text, which fails the match below.
        const QString next = k + 1 < lines.size() ? lines[k + 1].text : QString();
        const auto m = rowText.match(next);
        EXPECT_TRUE(m.hasMatch()) << "page " << p << ": " << lines[k].text.toStdString() << " before "
                                  << next.toStdString();
        if (!m.hasMatch()) continue;
        // The row's group index picks the account whose heading must stand right above it.
        const QStringList& a = accounts[m.captured(1).toInt()];
        EXPECT_EQ(lines[k].text, QStringLiteral("科目：%1 %2").arg(a[1], a[2])) << "page " << p;
      }
    }
    // Every row prints exactly once: the count equals the sum of the group sizes.
    EXPECT_EQ(printed, std::accumulate(groups.begin(), groups.end(), 0));
  }
}

// Two sections on one page. The KAIPAGE filter drops 本期利润, and KOCODE DESC puts 174 before 004.
// ZAN is stored times 10000, so 30000 prints as 3.00. The second section has newPage false, so it
// stays on page 1.
TEST(ReportOutput, SectionsFiltersAndOrder) {
  ReportDatabase t;
  auto& c = t.connection();
  for (auto [page, code, name, zan] : {std::tuple{"1", "174", "资产合计", 3}, std::tuple{"2", "348", "本期利润", 2},
                                       std::tuple{"1", "004", "现金", 1}})
    c.exec("INSERT INTO T_TOTAL_MEISAI (CID, KOCODE, KMNAME, KAIPAGE, ZAN) VALUES ('51', ?, ?, ?, ?)",
           {code, name, page, QVariant::fromValue<qlonglong>(zan * 10000)});
  c.exec("INSERT INTO T_TOTAL1 (CID, KOCODE, KMNAME, KAIPAGE, ZAN) VALUES ('51', '175', '【负债合计】', '1', 0)");
  StoreDefinition(c, "R_SECTIONS", R"({
    "title": "借贷对照表",
    "sections": [
      {"source": "T_TOTAL_MEISAI", "where": {"KAIPAGE": "1"}, "orderBy": ["KOCODE DESC"], "heading": "明细",
       "columns": [{"column": "KMNAME", "caption": "科目", "width": 40}, {"column": "ZAN", "caption": "余额", "width": 30}]},
      {"source": "T_TOTAL1", "newPage": false, "heading": "合计",
       "columns": [{"column": "KMNAME", "caption": "科目", "width": 40},
                   {"column": "ZAN", "caption": "余额", "width": 30, "decimals": 0, "blankZero": false}]}
    ]})");
  ReportDocument doc = LoadReport(t.databasePath(), "R_SECTIONS");
  ASSERT_EQ(doc.pageCount(), 1);
  const QStringList texts = doc.texts();
  EXPECT_FALSE(texts.contains("本期利润"));
  EXPECT_LT(texts.indexOf("资产合计"), texts.indexOf("现金"));
  EXPECT_LT(texts.indexOf("现金"), texts.indexOf("合计"));
  EXPECT_TRUE(texts.contains("3.00"));
  EXPECT_LT(texts.indexOf("合计"), texts.indexOf("【负债合计】"));
  // The item after the name is its balance cell. decimals 0 with blankZero false prints the zero
  // as "0" instead of blank.
  EXPECT_EQ(texts.at(texts.indexOf("【负债合计】") + 1), "0");
}

TEST(ReportOutput, UnionOfTwoTablesInPrintPositionOrder) {
  ReportDatabase t;
  auto& c = t.connection();
  // KAIPAGE, PCODE1, PCODE2, table, name: the summary table is listed first,
  // so at an equal position its line comes before the detail table's.
  struct Row {
    const char *table, *page, *p1, *p2, *name;
  };
  // Inserted out of order. Sorting gives page 1 as 1004, 1009, the summary row at 9999 and then
  // the nameless detail row at 9999, followed by 1120. Page 2 holds 2120 and 9999.
  const Row rows[] = {
      {"T_TOTAL_MEISAI", "2", "1410", "2120", "应付账款"}, {"T_TOTAL_MEISAI", "1", "1110", "1009", "银行存款"},
      {"T_TOTAL1", "1", "1110", "9999", "【货币资金合计】"},  {"T_TOTAL_MEISAI", "1", "1110", "9999", ""},
      {"T_TOTAL_MEISAI", "1", "1110", "1004", "现金"},       {"T_TOTAL1", "2", "1490", "9999", "【负债及所有者权益合计】"},
      {"T_TOTAL_MEISAI", "1", "1120", "1030", "应收票据"},
  };
  // No ZAN is inserted, so each name in the expected lists is followed by an empty balance cell.
  for (const Row& r : rows)
    c.exec(QString("INSERT INTO %1 (CID, KOCODE, KMNAME, KAIPAGE, PCODE1, PCODE2) VALUES ('51', '000', ?, ?, ?, ?)")
               .arg(r.table),
           {r.name, r.page, r.p1, r.p2});
  StoreDefinition(c, "R_UNION", R"({
    "source": "T_TOTAL1", "union": ["T_TOTAL_MEISAI"], "orderBy": ["KAIPAGE", "PCODE1", "PCODE2"],
    "group": {"column": "KAIPAGE", "pageBreak": true},
    "columns": [{"column": "KMNAME", "caption": "科目", "width": 60}, {"column": "ZAN", "caption": "余额", "width": 30, "blankZero": true}]})");
  ReportDocument doc = LoadReport(t.databasePath(), "R_UNION");
  ASSERT_EQ(doc.pageCount(), 2);
  QStringList first, second;
  // Body role keeps the table cells only, not the title, captions or footer.
  for (const PageItem& i : doc.page(0).items)
    if (i.kind == PageItem::Text && i.role == FontRole::Body) first << i.text;
  for (const PageItem& i : doc.page(1).items)
    if (i.kind == PageItem::Text && i.role == FontRole::Body) second << i.text;
  EXPECT_EQ(first, (QStringList{"现金", "", "银行存款", "", "【货币资金合计】", "", "", "", "应收票据", ""}));
  EXPECT_EQ(second, (QStringList{"应付账款", "", "【负债及所有者权益合计】", ""}));
}

TEST(PrintAccessReport, PreviewReturnsAtOnceAndLeavesTheWindowOpen) {
  ReportDatabase t;
  ui::MessageRecorder boxes;
  CloseAllPreviews();
  // Returns without an event loop: the window is open when the call is back.
  EXPECT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 0));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
  auto previews = Previews();
  ASSERT_EQ(previews.size(), 1u);
  ReportPreview* preview = previews.front();
  EXPECT_TRUE(preview->isVisible());
  EXPECT_FALSE(preview->isModal());
  EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
  // Readable also where nothing maximises it: the screen's size.
  EXPECT_EQ(preview->normalGeometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
  EXPECT_EQ(preview->windowTitle(), "测试总账");
  // Pending events run before the view's page count is read.
  QApplication::processEvents();
  EXPECT_EQ(preview->view()->pageCount(), 2);

  // The preview is a snapshot: later changes to the work table do not reach it.
  t.connection().exec("DELETE FROM T_SKANMT_OUT");
  // Re-rendering after the DELETE must still show the ledger, which the PDF check below confirms.
  preview->view()->updatePreview();
  const QString pdf = t.file("from-preview.pdf");
  // Printing goes to this PDF file instead of a printer.
  SetPrintFileForTests(pdf);
  preview->printToCurrentPrinter();
  EXPECT_TRUE(quilbo::testing::PdfText(pdf).contains("购买文具"));

  // A second call opens a second window; closing one leaves the other.
  EXPECT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 0));
  EXPECT_EQ(Previews().size(), 2u);
  // The count drops only after DeferredDelete events are flushed, so closing deletes the window
  // rather than just hiding it.
  preview->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Previews().size(), 1u);
  CloseAllPreviews();
}

// Mode 1 writes to the redirected PDF without any box, preview or visible top-level window.
TEST(PrintAccessReport, PrintGoesToTheCurrentPrinterAndShowsNothing) {
  ReportDatabase t;
  ui::MessageRecorder boxes;
  CloseAllPreviews();
  const QString pdf = t.file("printed.pdf");
  SetPrintFileForTests(pdf);
  EXPECT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 1));
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_TRUE(Previews().empty());
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
  EXPECT_TRUE(quilbo::testing::PdfText(pdf).contains("科目：102 银行存款"));
}

// Runs each case on a fresh fixture and checks the return value, the exact box texts in order, and
// that no preview was left open.
TEST(PrintAccessReport, MessagesAndResults) {
  struct Case {
    const char* what;
    QString path;
    QString report;
    int mode;
    bool noPrinter;
    bool result;
    QStringList messages;
  };
  const QString notFound = "No:2103" + QString(CR) + "找不到报表“R_NONE”。";
  // Modes other than 0 and 1 report a method error yet return true. A blank path or name gets its
  // own message, and the call goes on. The unknown report in print mode with no printer still gets
  // only the not-found message, so the report is looked up before the printer.
  const Case cases[] = {
      {"mode 2", "x", "R_TEST", 2, false, true, {"方法错误。"}},
      {"mode -1", "x", "R_NONE", -1, false, true, {"方法错误。"}},
      {"unknown report, preview", "x", "R_NONE", 0, false, false, {notFound}},
      {"unknown report, print", "x", "R_NONE", 1, true, false, {notFound}},
      {"no printer", "x", "R_TEST", 1, true, false, {"没有安装打印机。" + QString(CR) + "请安装打印机。"}},
      {"blank path goes on", " ", "R_TEST", 2, false, true, {"请指定数据记录名称。", "方法错误。"}},
      {"blank name goes on", "x", "", 0, false, false, {"请指定报表名称", "No:2103" + QString(CR) + "找不到报表“”。"}},
  };
  for (const Case& k : cases) {
    ReportDatabase t;
    CloseAllPreviews();
    // An empty printer list stands for a machine with no printer installed.
    if (k.noPrinter) SetPrinterListForTests(QStringList{});
    ui::MessageRecorder boxes;
    EXPECT_EQ(PrintAccessReport(k.path, k.report, k.mode), k.result) << k.what;
    EXPECT_EQ(boxes.texts(), k.messages) << k.what;
    // Every box has the title Quilbo, no icon and only an OK button.
    for (const auto& r : boxes.seen()) {
      EXPECT_EQ(r.title, "Quilbo") << k.what;
      EXPECT_EQ(r.icon, ui::Icon::None) << k.what;
      EXPECT_EQ(r.buttons, ui::Buttons::Ok) << k.what;
    }
    EXPECT_TRUE(Previews().empty()) << k.what;
  }
}

// The bad definition is inserted straight into R_REPORTDEF, skipping StoreDefinition's checks. The
// unknown column NOPE must still be refused when printing, with one numbered message and no
// preview.
TEST(PrintAccessReport, ADefinitionOutsideTheRegistryIsRefusedAtPrintTime) {
  ReportDatabase t;
  ui::MessageRecorder boxes;
  // Written past StoreDefinition, as a damaged file could hold it.
  t.connection().exec("INSERT INTO R_REPORTDEF (RNAME, RDEF) VALUES ('R_BAD', ?)",
                      {R"({"source": "T_SKANMT_OUT", "columns": [{"column": "NOPE", "width": 9}]})"});
  EXPECT_FALSE(PrintAccessReport(t.databasePath(), "R_BAD", 0));
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].startsWith("No:2465" + QString(CR))) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(Previews().empty());
}

TEST(PrintAccessReport, WithoutTheRunsDatabaseFile) {
  ReportDatabase t;
  // With the fixture's connection closed, the call fails with a single box. Its title is empty,
  // and its text starts with "53\n" and ends with the function name.
  t.connection().close();
  ui::MessageRecorder boxes;
  EXPECT_FALSE(PrintAccessReport(t.databasePath(), "R_TEST", 0));
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].title.isEmpty());
  EXPECT_TRUE(boxes.seen()[0].text.startsWith("53\n"));
  EXPECT_TRUE(boxes.seen()[0].text.endsWith("(PrintAccessReport)"));
}

// ShowReportError gives kNoPrinter and kCannotOpenFile fixed texts and shows nothing for
// kSilentError. A plain number such as 1 shows "No:", the number, CR and the failure's own text.
TEST(PrintAccessReport, ErrorReactionsByNumber) {
  struct Case {
    int number;
    QStringList messages;
  };
  const Case cases[] = {
      {kNoPrinter, {"没有安装打印机。" + QString(CR) + "请安装打印机。"}},
      {kSilentError, {}},
      {kCannotOpenFile, {"找不到文件。" + QString(CR) + "请确认可能使用的文件名。"}},
      {1, {"No:1" + QString(CR) + "某个错误"}},
  };
  for (const Case& k : cases) {
    ui::MessageRecorder boxes;
    ShowReportError(Failure(k.number, "某个错误"));
    EXPECT_EQ(boxes.texts(), k.messages) << k.number;
  }
}

TEST(ReportOutput, TheFileIsReadOnlyAndNeverCreated) {
  ReportDatabase t;
  struct Case {
    QString path;
    int error;
  };
  // A file of 4096 'x' bytes exists but is not a database.
  QFile junk(t.file("junk.mdb"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  // A missing file must throw kFileNotFound, and the junk file kCannotOpenFile; returning normally
  // is a failure.
  for (const Case& k : {Case{t.file("missing.mdb"), kFileNotFound}, Case{t.file("junk.mdb"), kCannotOpenFile}}) {
    try {
      LoadReport(k.path, "R_TEST");
      ADD_FAILURE() << k.path.toStdString();
    } catch (const Failure& e) {
      EXPECT_EQ(e.number(), k.error) << k.path.toStdString();
    }
  }
  // Loading a missing path must not leave a new file behind.
  EXPECT_FALSE(QFile::exists(t.file("missing.mdb")));
}
