/*
 * Tests printer selection. SetPrinterListForTests replaces the system printer list, and
 * std::nullopt restores the real one. One test checks exact-name matching; the other prints
 * through a real CUPS queue named PDF and counts its jobs with lpstat.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "screen_platform/report/print_access_report.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/ui/messages.h"
#include "report_fixture.h"

using namespace quilbo;
using namespace quilbo::report;

TEST(Printers, TheCurrentPrinterIsChosenByExactName) {
  SetPrinterListForTests(QStringList{"Office, 2F", "PDF", " Spaced "});
  EXPECT_EQ(PrinterNames(), (QStringList{"Office, 2F", "PDF", " Spaced "}));
  EXPECT_EQ(CurrentPrinterName(), "Office, 2F");  // nothing chosen: the default (here the first)
  struct Case {
    QString name;
    bool found;
    QString current;
  };
  // A failed SetCurrentPrinter keeps the previous choice. Matching is case-sensitive and does not
  // trim spaces.
  for (const Case& k : {Case{"PDF", true, "PDF"}, Case{"pdf", false, "PDF"}, Case{"Spaced", false, "PDF"},
                        Case{" Spaced ", true, " Spaced "}, Case{"Office", false, " Spaced "},
                        Case{"Office, 2F", true, "Office, 2F"}}) {
    EXPECT_EQ(SetCurrentPrinter(k.name), k.found) << k.name.toStdString();
    EXPECT_EQ(CurrentPrinterName(), k.current) << k.name.toStdString();
  }
  SetPrinterListForTests(QStringList{});
  EXPECT_TRUE(CurrentPrinterName().isEmpty());
  EXPECT_FALSE(SetCurrentPrinter("PDF"));
  SetPrinterListForTests(std::nullopt);
}

// The real print path, where the machine has the CUPS queue "PDF" (the CI
// adds it): the job reaches the queue of the chosen printer.
TEST(Printers, PrintingReachesTheChosenQueue) {
  SetPrinterListForTests(std::nullopt);
  if (!PrinterNames().contains("PDF")) GTEST_SKIP() << "no CUPS queue named PDF";
  // Counts the non-empty lines lpstat prints for the PDF queue. "-W all" lists completed jobs too,
  // so a finished job is still counted.
  auto jobs = [] {
    QProcess p;
    p.start("lpstat", {"-W", "all", "-o", "PDF"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size();
  };
  quilbo::testing::ReportDatabase t;
  ASSERT_TRUE(SetCurrentPrinter("PDF"));
  const int before = jobs();
  ui::MessageRecorder boxes;
  EXPECT_TRUE(PrintAccessReport(t.databasePath(), "R_TEST", 1));
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
  // Exactly one new job must reach the queue.
  EXPECT_EQ(jobs(), before + 1);
}
