#pragma once
// A report laid out into pages: built once from a definition and the rows of
// its tables, then painted as often as needed (preview, printer, PDF) without
// going back to the database. A preview therefore shows the data as they were
// when it was asked for.
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/db/connection.h"
#include "platform/report/report_definition.h"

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
};

struct Page {
  std::vector<PageItem> items;
};

struct ReportDocument {
  QString name;
  QString title;  // the title as printed, for window captions
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QString fontFamily;
  double titlePoints = 16, headerPoints = 9, bodyPoints = 9;
  std::vector<Page> pages;

  // Every text of every page, in page order (for tests and diagnostics).
  QStringList texts() const;
};

// Reads the rows the definition names from c and lays out the pages. Throws
// db::DbError.
ReportDocument BuildDocument(const ReportDefinition& d, db::Connection& c);

// Sets the printer's paper, orientation and full-page mode for the document.
void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc);
// Paints every page on a configured printer (also a preview's printer).
// Returns false when the printer cannot be started.
bool PaintDocument(QPrinter& printer, const ReportDocument& doc);

}  // namespace quilbo::report
