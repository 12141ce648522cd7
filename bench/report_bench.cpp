// Report benchmark: the whole-year general ledger report (R_KANJYOMOTOTYO,
// one account to a run of pages) at 10,000 and 100,000 lines, through
// PrintAccessReport as the program calls it. Measured, each time the median
// of bench::Rounds() rounds:
//   - the time from the call to the preview's first page painted    target <= 1 s
//   - the time to lay out and write every page to PDF
//   - the process's peak resident memory while previewing, printing and
//     writing PDF                                                    target <= 150 MB
//   - the resident memory after the preview is closed, against the figure
//     before it was opened                                           target <= +50 MB
// and the ratios of those times to a warm raw read of the report's rows.
// QUILBO_BENCH_REPORT_LINES adds a larger size by hand (1000000: a million
// lines, with the same targets of its own).
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "platform/db/connection.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;

namespace {

constexpr int kAccounts = 60;

// n ledger lines spread over the accounts and the year, in the order the
// ledger build writes them (account by account).
void FillLedger(int n) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  c.exec(QStringLiteral("DELETE FROM T_SKANMT_OUT"));
  c.exec(QStringLiteral("DELETE FROM WK_COMPANY"));
  c.exec(QStringLiteral("DELETE FROM T_PRINTKOMOKU"));
  c.exec(QStringLiteral("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('01', '某某商店')"));
  c.exec(QStringLiteral("INSERT INTO T_PRINTKOMOKU (PCODE4, PCODE6, PCODE7) VALUES ('《税法》', '2026年1月', '2026年12月')"));
  const int perStatement = 50;
  QStringList tuples;
  for (int i = 0; i < perStatement; ++i) tuples << QStringLiteral("(?, ?, ?, '1', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const QString insert = QStringLiteral("INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME, "
                                        "AICODE, AINAME, TEKIYO, KRKIN, KSKIN, ZANDAKA, AIHOCODE) VALUES ") +
                         tuples.join(u",");
  QVariantList params;
  qint64 balance = 0;
  int pending = 0;
  for (int i = 0; i < n; ++i) {
    const int account = static_cast<int>(static_cast<qint64>(i) * kAccounts / n);
    const int inAccount = i - static_cast<int>((static_cast<qint64>(account) * n + kAccounts - 1) / kAccounts);
    const qint64 amount = (i % 9973 + 1) * 12345LL;
    balance = inAccount == 0 ? amount : balance + (i % 3 ? amount : -amount);
    const QDate day = QDate(2026, 1, 1).addDays(i % 365);
    params << QStringLiteral("%1").arg(account + 1, 3, 10, QLatin1Char('0')) << day.toString(QStringLiteral("yy.MM.dd"))
           << QString::number(i / 3 + 1) << QStringLiteral("%1").arg(100 + account) << QStringLiteral("科目%1").arg(account)
           << QStringLiteral("601") << QStringLiteral("办公费") << QStringLiteral("购买文具 第%1笔").arg(i)
           << QVariant::fromValue<qlonglong>(i % 3 ? amount : 0) << QVariant::fromValue<qlonglong>(i % 3 ? 0 : amount)
           << QVariant::fromValue<qlonglong>(balance) << QStringLiteral("");
    if (++pending == perStatement) {
      c.exec(insert, params);
      params.clear();
      pending = 0;
    }
  }
  for (int i = 0; i < params.size(); i += 12) {
    c.exec(QStringLiteral("INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME, AICODE, AINAME,"
                          " TEKIYO, KRKIN, KSKIN, ZANDAKA, AIHOCODE) VALUES (?, ?, ?, '1', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           params.mid(i, 12));
  }
  t.commit();
}

report::ReportPreview* OpenPreview() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<report::ReportPreview*>(w)) return p;
  return nullptr;
}

struct Figures {
  double raw = 0, first = 0, pdf = 0, peak = 0, before = 0, after = 0;
  int pages = 0;
};

Figures Measure(int lines, const QString& folder) {
  FillLedger(lines);
  const QString file = db::DbConnection().databasePath();
  const QString rows = QStringLiteral(
      "SELECT SIDAY, DENNO, AICODE, AINAME, AIHOCODE, TEKIYO, KRKIN, KSKIN, ZANDAKA, KANKOCODE, KMCODE, KMNAME "
      "FROM T_SKANMT_OUT ORDER BY rowid");
  const QString pdf = folder + QStringLiteral("/ledger.pdf");
  Figures f;
  bench::RawRead(file, rows, {});  // warm
  QApplication::processEvents();
  report::ReleaseFreedMemory();
  f.before = bench::ResidentMb();
  bench::ResetPeakResident();
  std::vector<double> raw, first, written;
  for (int i = 0; i < bench::Rounds(); ++i) {
    raw.push_back(bench::RawRead(file, rows, {}));
    first.push_back(bench::TimeMs([&] {
      if (!report::PrintAccessReport(file, QStringLiteral("R_KANJYOMOTOTYO"), 0)) std::exit(1);
      report::ReportPreview* preview = OpenPreview();
      preview->view()->viewport()->grab();  // the first page painted
      f.pages = preview->view()->pageCount();
    }));
    // Printed from the preview, as the user does (the print file stands in
    // for the printer).
    report::ReportPreview* preview = OpenPreview();
    written.push_back(bench::TimeMs([&] {
      report::SetPrintFileForTests(pdf);
      preview->printToCurrentPrinter();
    }));
    delete preview;
    QApplication::processEvents();
  }
  f.peak = bench::PeakResidentMb();
  f.after = bench::ResidentMb();
  f.raw = bench::Median(raw);
  f.first = bench::Median(first);
  f.pdf = bench::Median(written);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  ui::SetPresenter([](const ui::MessageRequest& r) {
    std::fprintf(stderr, "%s\n", qPrintable(r.text));
    return r.defaultButton;
  });
  const int larger = qEnvironmentVariableIntValue("QUILBO_BENCH_REPORT_LINES");
  std::vector<int> sizes{10000, 100000};
  if (larger > 0 && larger != 100000) sizes.push_back(larger);
  std::printf("%9s %6s %9s %9s %9s %10s %8s %8s %8s %8s\n", "lines", "pages", "raw ms", "first ms", "pdf ms",
              "first/raw", "pdf/raw", "peak MB", "before", "after");
  std::vector<std::pair<int, Figures>> measured;
  for (int lines : sizes) {
    const Figures f = Measure(lines, dir.path());
    std::printf("%9d %6d %9.1f %9.1f %9.1f %10.2f %8.2f %8.0f %8.0f %8.0f\n", lines, f.pages, f.raw, f.first, f.pdf,
                f.first / f.raw, f.pdf / f.raw, f.peak, f.before, f.after);
    std::fflush(stdout);
    measured.push_back({lines, f});
  }
  bool met = true;
  for (const auto& [lines, f] : measured) {
    if (lines < 100000) continue;
    const QByteArray at = (QStringLiteral(" at ") + QLocale(QLocale::English).toString(lines) + QStringLiteral(" lines")).toUtf8();
    met = bench::Target(("first page ms" + at).constData(), f.first, 1000) && met;
    met = bench::Target(("peak resident MB while previewing and printing" + at).constData(), f.peak, 150) && met;
    met = bench::Target(("resident MB after the preview closed - before it opened" + at).constData(), f.after - f.before,
                        50) &&
          met;
  }
  db::DbConnection().close();
  return met ? 0 : 1;
}
