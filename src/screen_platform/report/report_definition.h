#pragma once
// Report definitions: the declarative layout of one named report, stored as a
// JSON text in the table R_REPORTDEF of the database file. The file's
// builder writes them from data/reports/<name>.json
// (ledger/database_file.h); the report layer only reads them. Every table
// and column a definition names is
// looked up in the schema registry before it reaches SQL text; a definition
// naming anything else is refused.
//
// Shape (every key but "columns" optional; unknown keys are refused):
//   {
//     "title": "总 账",                                  printed at the top of every page
//     "page": {"size": "A4", "orientation": "portrait",  A3 A4 A5 B5 Letter; portrait or landscape
//              "margins": [12, 12, 12, 12]},             top right bottom left, millimetres
//     "font": {"family": "WenQuanYi Micro Hei", "title": 16, "header": 9, "body": 9},   points
//     "rowHeight": 6,                                    millimetres, for header and body rows
//     "header": [{"left": "{WK_COMPANY.COMPANY}", "center": "...", "right": "{T_PRINTKOMOKU.PCODE4}"}],
//     "pageNumber": {"text": "第 {page} 页 共 {pages} 页", "align": "center", "perGroup": true},
//     "source": "T_SKANMT_OUT",                          a table of the registry
//     "where": {"KAIPAGE": "1"},                         equality filters, bound as parameters
//     "orderBy": ["KANKOCODE DESC", "ROWID"],            default: the order the rows were written
//     "group": {"column": "KANKOCODE", "pageBreak": true, "header": "{KMCODE} {KMNAME}"},
//     "columns": [{"column": "TEKIYO", "caption": "摘要", "width": 60, "align": "left"},
//                 {"text": "{AICODE} {AINAME}", "caption": "对方科目", "width": 40},
//                 {"column": "KRKIN", "caption": "借方", "width": 28,
//                  "decimals": 2, "thousands": true, "blankZero": true}]
//   }
// A report reading more than one table lists its parts under "sections"
// instead: each section has "source", "where", "orderBy", "group", "columns",
// optionally "heading" (a line above its column captions) and "newPage"
// (default true: the section starts on a new page).
//
// A section may read several tables of one layout as one run of rows:
// "union": ["T_TOTAL1"] adds the rows of each listed table (same columns
// and kinds as "source", checked against the registry) to the source's, the
// "where" filters applied to each. "orderBy" then orders all rows together;
// rows equal in it keep the order of the tables as listed (source first) and
// within a table the order they were written.
//
// A fixed form (a year-end filing form) lays out one row of numbered
// amounts instead of rows of a table: "form" in place of "source"/"sections"
// holds panels set side by side, each a table with fixed lines:
//   "form": {"panels": [{
//     "columns": [{"caption": "项目", "width": 60},                      the line's text
//                 {"caption": "行次", "width": 10, "number": true},       the amount's number
//                 {"caption": "年初数", "width": 28, "source": "P_KESANSYO_S"},
//                 {"caption": "期末数", "width": 28, "source": "P_KESANSYO_E"}],
//     "lines": [{"text": "流动资产："},                                  a line without amounts
//               {"text": "  货币资金", "amount": "KIN1"}, ...]}]}
// Each amount column prints the named column of its source table's first
// row (blank when zero); the number column prints the amount's number (1 for
// KIN1). Sources and amount columns are checked against the registry.
//
// Fields in texts: {TABLE.COLUMN} is that column of the table's first row
// (T_PRINTKOMOKU and WK_COMPANY hold one row); {COLUMN} in a group header or
// a column text is a column of the section's source row; {page} and {pages}
// are the page number and the page count (of the group when "perGroup");
// {today} is the day of printing, 'yyyy/mm/dd'.
//
// Groups are runs of equal values of the group column in the row order, so
// the order should start with the group column. Amount and rate columns are
// printed from their ten-thousandths with "decimals" places (2 for amounts,
// 4 for rates unless given), thousands separators unless "thousands" is false,
// and blank when zero if "blankZero"; alignment defaults to right for numbers
// and left for texts.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include <QPageLayout>
#include <QPageSize>

#include "platform/db/connection.h"
#include "platform/db/table_layout.h"

namespace quilbo::report {

// Error numbers the report layer raises (as Failure). They follow the
// numbers of the desktop database application the routine's reactions were
// designed for, so that PrintAccessReport reacts to them the same way.
enum ReportErrorNumber : int {
  kFileNotFound = 53,       // the database file is not there
  kReportNotFound = 2103,   // no definition of that name
  kBadDefinition = 2101,    // a definition that cannot be read
  kNoPrinter = 2202,        // no printer installed
  kPrintFailed = 2212,      // the printer refused the job
  kSilentError = 2455,      // reported by nobody
  kUnknownField = 2465,     // a column the registry does not know
  kCannotOpenFile = 7866,   // the file is there but cannot be opened
  kUnknownTable = 7874,     // a table the registry does not know
};

// The tables reports may read are those of the schema registry.
// The table of that exact name among them, or nullptr.
const schema::Table* FindReportTable(QStringView name);
// As FindReportTable, but throws Failure when the name is not among them.
const schema::Table& RequireReportTable(QStringView name);

enum class Align { Left, Center, Right };

// A text with fields in braces, parsed once.
struct Template {
  struct Part {
    enum Kind { Literal, Page, Pages, Today, Header, Row } kind = Literal;
    QString text;    // the literal, or the column name for Row
    QString table;   // Header: the table
    QString column;  // Header: the column
  };
  std::vector<Part> parts;
  bool isEmpty() const { return parts.empty(); }
};

struct ColumnDef {
  QString column;        // source column (registry spelling), or empty when a text is printed
  Template text;         // used when column is empty
  QString caption;
  double width = 0;      // millimetres
  Align align = Align::Left;
  int decimals = 2;
  bool thousands = false;
  bool blankZero = false;
};

struct GroupDef {
  QString column;
  bool pageBreak = true;
  Template header;
};

struct SectionDef {
  const schema::Table* source = nullptr;
  std::vector<std::pair<QString, QVariant>> where;  // column, value
  QStringList orderBy;                               // SQL pieces, built from registry names only
  QStringList orderColumns;                          // the columns orderBy names (registry spelling)
  std::vector<const schema::Table*> unionWith;       // further tables of the source's layout
  std::optional<GroupDef> group;
  std::vector<ColumnDef> columns;
  Template heading;
  bool newPage = true;
};

struct FormColumn {
  QString caption;
  double width = 0;
  bool number = false;                    // the amount's number
  const schema::Table* source = nullptr;  // an amount column: the table its value comes from
};

struct FormLine {
  QString text;
  QString amount;  // registry spelling of the amount column, or empty
  int number = 0;  // the amount's number (the digits at its end)
};

struct FormPanel {
  std::vector<FormColumn> columns;
  std::vector<FormLine> lines;
  double width() const {
    double w = 0;
    for (const FormColumn& c : columns) w += c.width;
    return w;
  }
};

struct HeaderRow {
  Template left, center, right;
};

struct ReportDefinition {
  QString name;
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  double marginTop = 12, marginRight = 12, marginBottom = 12, marginLeft = 12;
  QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
  double titlePoints = 16, headerPoints = 9, bodyPoints = 9;
  double rowHeight = 6;
  Template title;
  std::vector<HeaderRow> header;
  Template pageNumber;
  Align pageNumberAlign = Align::Center;
  bool pageNumbersPerGroup = false;
  std::vector<SectionDef> sections;
  std::vector<FormPanel> form;  // a fixed form: no sections
};

// Reads and checks a definition. Throws Failure: kBadDefinition for a
// malformed text, kUnknownTable and kUnknownField for names the registry
// does not hold.
ReportDefinition ParseDefinition(const QString& name, const QByteArray& json);

// Reads the named definition from an open database. Throws
// Failure(kReportNotFound) when the file holds no such report.
ReportDefinition LoadDefinition(db::Connection& c, const QString& name);

}  // namespace quilbo::report
