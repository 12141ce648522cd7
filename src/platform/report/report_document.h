#pragma once
// A report laid out into pages: read once from a definition and the rows of
// its tables, then painted as often as needed (preview, printer, PDF) without
// going back to the database. A preview therefore shows the data as they were
// when it was asked for.
//
// Reports run to thousands of pages, so the document does not keep painted
// pages: the read stores each row's printed texts once, compactly, and a plan
// of which lines go on which page at what height. page(i) lays out one page
// from that plan when it is viewed or printed; the page count and every
// "page N of M" are known as soon as the document is built.
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/db/connection.h"
#include "platform/report/report_definition.h"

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

struct PagePlan;  // the stored rows and the plan of every page

struct ReportDocument {
  QString name;
  QString title;  // the title as printed, for window captions
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QString fontFamily;
  double titlePoints = 16, headerPoints = 9, bodyPoints = 9;
  std::shared_ptr<const PagePlan> plan;

  int pageCount() const;
  // Lays out page index (0-based) from the plan.
  Page page(int index) const;
  // The paper's size in millimetres, turned for landscape.
  QSizeF paperSize() const;
  // Every text of every page, in page order (for tests and diagnostics).
  QStringList texts() const;
};

// Reads the rows the definition names from c and plans the pages. Throws
// db::DbError.
ReportDocument BuildDocument(const ReportDefinition& d, db::Connection& c);

// Sets the printer's paper, orientation and full-page mode for the document.
void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc);
// Paints every page on a configured printer, one page laid out at a time.
// Returns false when the printer cannot be started.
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
