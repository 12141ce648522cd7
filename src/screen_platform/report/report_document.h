#pragma once
// A report laid out into pages: planned once from a definition and the
// counts of its rows, then painted as often as needed (preview, printer,
// PDF). A preview shows the data as they were when it was asked for.
//
// Reports run to thousands of pages, so the document holds neither painted
// pages nor the rows: the number of rows of each section and of each run of
// a group, which the database counts at once, decide which lines go on which
// page at what height, so the page count and every "page N of M" are known
// before a row is read. The rows are copied aside as they were (a temporary
// table of the report's own connection, on disk) and page(i) reads and lays
// out the rows of one page when it is viewed or printed.
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/db/connection.h"
#include "screen_platform/report/report_definition.h"

class QPainter;
class QPrinter;

namespace quilbo::report {

enum class FontRole { Title, Header, Body, Caption, Group };

// Coordinates are millimetres from the paper's top-left corner.
struct PageItem {
  enum Kind { Text, Box } kind = Text;
  QRectF rect;
  QString text;
  Align align = Align::Left;
  FontRole role = FontRole::Body;
  // A number: printed whole in a smaller font when it does not fit its
  // cell, never cut (texts are cut with an ellipsis).
  bool number = false;
};

struct Page {
  std::vector<PageItem> items;
};

struct PagePlan;  // the plan of every page and where its rows are read
class ReportFile;

struct ReportDocument {
  QString name;
  QString title;  // the title as printed, for window captions
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QString fontFamily;
  double titlePoints = 16, headerPoints = 9, bodyPoints = 9;
  std::shared_ptr<const PagePlan> plan;

  int pageCount() const;
  // Lays out page index (0-based) from the plan, reading its rows. Throws
  // Failure when they cannot be read.
  Page page(int index) const;
  // The paper's size in millimetres, turned for landscape.
  QSizeF paperSize() const;
  // Every text of every page, in page order (for tests and diagnostics).
  QStringList texts() const;
};

// Reads the named definition from the file, counts the rows it names and
// plans the pages; the first page is read before this returns, the rest of
// the rows are copied aside on the file's thread meanwhile. Throws
// Failure as LoadDefinition does, or for a failed read.
ReportDocument BuildDocument(std::shared_ptr<ReportFile> file, const QString& reportName);

// The runs of rows of a section: with a group, each run of equal group
// values in the section's order (its first row's place, its rows, whether
// its group line is blank); without one, a single run of every row.
struct RowRun {
  quint64 first = 0;
  quint64 rows = 0;
  bool headerEmpty = true;
};
// Counted by the database for each section of the definition: the grouped
// count where the section reads one table in the order its rows were
// written, else from the group values read in order (small tables). Throws
// Failure.
std::vector<std::vector<RowRun>> CountRowRuns(const ReportDefinition& d, db::Connection& c);
// The same runs found by reading every row as the pages once were planned,
// for checking the counts. Throws Failure.
std::vector<std::vector<RowRun>> ReadRowRuns(const ReportDefinition& d, db::Connection& c);

// Sets the printer's paper, orientation and full-page mode for the document.
void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc);
// Paints every page on a configured printer, one page read and laid out at
// a time. Returns false when the printer cannot be started; throws
// Failure when a page's rows cannot be read.
bool PaintDocument(QPrinter& printer, const ReportDocument& doc);

// Paints laid-out pages on any painter whose device has the given
// resolution (dots per inch); the preview paints through it on screen.
class PagePainter {
 public:
  PagePainter(const ReportDocument& doc, QPainter& painter, double dpiX, double dpiY);
  void paint(const Page& page);

 private:
  QPainter& painter_;
  double sx_, sy_;
  std::vector<QFont> fonts_;
};

// Gives the heap freed by a large report back to the system (glibc keeps it
// otherwise); a no-op elsewhere.
void ReleaseFreedMemory();

}  // namespace quilbo::report
