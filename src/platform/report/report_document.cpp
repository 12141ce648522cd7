/*
 * Turns a report definition and the rows of its tables into a compact page plan, then lays out and
 * paints one page at a time from that plan. BuildDocument reads the header values and the form
 * amounts, then runs one query per section. It feeds each reader to a Planner, which records every
 * printed line as a PlanOp on its page and stores each row's texts once as length-prefixed UTF-8.
 * finish() numbers the pages within their runs and hands the plan to a ReportDocument. page()
 * rebuilds PageItems from the ops, and PagePainter scales them from millimetres to device dots.
 */
#include "platform/report/report_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <array>
#include <cstring>
#include <map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/clock.h"
#include "platform/text/money.h"

namespace quilbo::report {

using db::DbError;

// One line of a planned page: where it stands and what it prints.
struct PlanOp {
  // Head draws the title and header rows; SectionHead draws the heading and column captions;
  // GroupLine draws one stored text; Body draws one stored text per column; Fixed copies a
  // prebuilt item.
  enum Kind : quint8 { Head, SectionHead, GroupLine, Body, Fixed };
  // The line's top edge in millimetres from the paper's top, taken from the planner's running
  // height when the op was recorded.
  double y = 0;
  quint64 ref = 0;  // GroupLine, Body: where its texts start in the store; Fixed: the item's index
  // Index into def.sections; page() uses it to find the heading, columns and widths of the line.
  quint16 section = 0;
  Kind kind = Head;
};

struct PlannedPage {
  std::vector<PlanOp> ops;
  int number = 0;  // within its run of pages (the report, or a group when numbered per group)
  int count = 0;   // pages of that run
};

struct HeaderTexts {
  std::array<QString, 3> text;  // left, center, right
  // True when that template is non-empty, so page() places the text even if it resolved to
  // nothing; unset positions get no item.
  std::array<bool, 3> set{};
};

struct PagePlan {
  ReportDefinition def;
  // All millimetres: usable is the width between the side margins, footer is one row height when a
  // page number is printed and 0 otherwise.
  double width = 0, height = 0, left = 0, usable = 0, footer = 0, titleHeight = 0;
  // Texts without a row, resolved once when the report was read (so the
  // day of printing is the day it was asked for on every page).
  QString title;
  std::vector<HeaderTexts> header;
  QString pageNumber;
  std::vector<QString> headings;  // per section
  // The texts of group lines and body rows: each a length and its UTF-8.
  QByteArray store;
  std::vector<PageItem> fixed;  // the items of fixed forms, laid out whole (they are short)
  std::vector<PlannedPage> pages;
};

namespace {

// Stand-ins for the page number and count until every page is laid out.
const QChar kPageMark(0xE000);
const QChar kPagesMark(0xE001);

// Amounts and rates go through Money from their raw 64-bit value; blankZero turns a zero into an
// empty text; text-like kinds print a null value as empty.
QString FormatValue(const QVariant& v, schema::Kind kind, int decimals, bool thousands, bool blankZero) {
  switch (kind) {
    case schema::Kind::Amount:
    case schema::Kind::Rate: {
      Money m = Money::fromRaw(v.toLongLong());
      if (blankZero && m.isZero()) return {};
      return m.format(decimals, thousands);
    }
    case schema::Kind::Integer: {
      qlonglong n = v.toLongLong();
      if (blankZero && n == 0) return {};
      return QString::number(n);
    }
    default:
      return v.isNull() ? QString() : v.toString();
  }
}

// The form used for texts and header fields: rates with 4 decimals, amounts with 2 and thousands
// separators, and zero never blanked.
QString FormatPlain(const QVariant& v, schema::Kind kind) {
  return FormatValue(v, kind, kind == schema::Kind::Rate ? 4 : 2, kind == schema::Kind::Amount, false);
}

// The first row of each table a definition's texts name.
using HeaderValues = QMap<QString, QString>;  // "TABLE.COLUMN" -> printed text

// Gathers the header fields of one template by table, each column once, so a table read later
// needs a single query.
void CollectHeaderFields(const Template& t, QMap<QString, QStringList>& wanted) {
  for (const auto& p : t.parts)
    if (p.kind == Template::Part::Header && !wanted[p.table].contains(p.column)) wanted[p.table] << p.column;
}

// Reads every table named by a header field across title, page number, header rows, headings,
// group headers and column texts, one query per table, into "TABLE.COLUMN" keys that resolve()
// looks up.
HeaderValues ReadHeaderValues(const ReportDefinition& d, db::Connection& c) {
  QMap<QString, QStringList> wanted;
  CollectHeaderFields(d.title, wanted);
  CollectHeaderFields(d.pageNumber, wanted);
  for (const HeaderRow& h : d.header) {
    CollectHeaderFields(h.left, wanted);
    CollectHeaderFields(h.center, wanted);
    CollectHeaderFields(h.right, wanted);
  }
  for (const SectionDef& s : d.sections) {
    CollectHeaderFields(s.heading, wanted);
    if (s.group) CollectHeaderFields(s.group->header, wanted);
    for (const ColumnDef& col : s.columns) CollectHeaderFields(col.text, wanted);
  }
  HeaderValues values;
  for (auto it = wanted.begin(); it != wanted.end(); ++it) {
    // Names come from the registry only (checked when the definition was read).
    const schema::Table& t = RequireReportTable(it.key());
    QStringList quoted;
    for (const QString& col : it.value()) quoted << QStringLiteral("\"%1\"").arg(col);
    // Only the first row by rowid is read; the selected columns keep the order of it.value(), so
    // r.value(i) matches the i-th name.
    db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid LIMIT 1").arg(quoted.join(u", "), t.name));
    const bool found = r.next();
    for (int i = 0; i < it.value().size(); ++i) {
      const QString& col = it.value()[i];
      values[t.name + QLatin1Char('.') + col] =
          found ? FormatPlain(r.value(i), t.columns[t.indexOf(col)].kind) : QString();
    }
  }
  return values;
}


// Reads one entry written by PutText starting at at and advances at past it: for "Ab", at moves 4
// bytes for the length plus 2 for the text.
QString ReadText(const QByteArray& store, quint64& at) {
  quint32 length = 0;
  std::memcpy(&length, QByteArrayView(store).data() + at, sizeof length);
  at += sizeof length;
  QString s = QString::fromUtf8(store.constData() + at, length);
  at += length;
  return s;
}

// Appends a 4-byte length in native byte order and then the UTF-8 bytes; ReadText must read
// entries back in the same order.
void PutText(QByteArray& store, const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  const quint32 length = static_cast<quint32>(utf8.size());
  store.append(reinterpret_cast<const char*>(&length), sizeof length);
  store.append(utf8);
}

bool IsNumber(schema::Kind kind) {
  return kind == schema::Kind::Amount || kind == schema::Kind::Rate || kind == schema::Kind::Integer;
}

// number marks the text for PagePainter's shrink-to-fit instead of elision.
PageItem TextItem(QRectF r, QString s, Align a, FontRole role, bool number = false) {
  return PageItem{PageItem::Text, r, std::move(s), a, role, number};
}
PageItem BoxItem(QRectF r) { return PageItem{PageItem::Box, r, {}, Align::Left, FontRole::Body, false}; }

// One source row: the values of the columns the section needs, in the
// order of RowQuery::needed.
using Row = std::vector<QVariant>;

// The statement reading a section's rows and the columns a row keeps.
struct RowQuery {
  QString sql;
  QVariantList params;
  QStringList needed;
};

// Builds the section's statement. The row columns come first, in the order of needed, so a
// reader's value(i) is row[i]. Group and template fields are added once each, empty names are
// skipped, and the parameters bind the where values in placeholder order.
RowQuery SectionQuery(const SectionDef& s) {
  const schema::Table& t = *s.source;
  RowQuery q;
  QStringList& needed = q.needed;
  auto need = [&](const QString& col) {
    if (!col.isEmpty() && !needed.contains(col)) needed << col;
  };
  auto needTemplate = [&](const Template& tp) {
    for (const auto& p : tp.parts)
      if (p.kind == Template::Part::Row) need(p.text);
  };
  for (const ColumnDef& col : s.columns) {
    need(col.column);
    needTemplate(col.text);
  }
  if (s.group) {
    need(s.group->column);
    needTemplate(s.group->header);
  }
  // A compound statement can only order by columns it returns, so a union also selects the order
  // columns, placed after needed so the row indexes do not shift.
  QStringList selected = needed;
  if (!s.unionWith.empty())
    for (const QString& col : s.orderColumns)
      if (!selected.contains(col)) selected << col;
  QStringList quoted;
  for (const QString& col : selected) quoted << QStringLiteral("\"%1\"").arg(col);
  QStringList conditions;
  for (const auto& [col, value] : s.where) conditions << QStringLiteral("\"%1\" = ?").arg(col);
  const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(u" AND ");
  QStringList order = s.orderBy;
  if (s.unionWith.empty()) {
    q.sql = QStringLiteral("SELECT %1 FROM \"%2\"%3").arg(quoted.join(u", "), t.name, where);
    // One value per placeholder, in the order the conditions were written.
    for (const auto& w : s.where) q.params << w.second;
    // Rows written in the same order stay in the order they were written.
    order << QStringLiteral("rowid");
  } else {
    // One compound query: the tables in the order listed, each row tagged
    // with its table's place and its own rowid to keep ties in that order.
    std::vector<const schema::Table*> tables{&t};
    tables.insert(tables.end(), s.unionWith.begin(), s.unionWith.end());
    QStringList parts;
    for (size_t i = 0; i < tables.size(); ++i) {
      // For two tables with needed {A} and one condition X this gives: SELECT "A", 0 AS "_part",
      // rowid AS "_row" FROM "T1" WHERE "X" = ? UNION ALL the same with 1 and "T2". The params
      // then hold the X value twice.
      parts << QStringLiteral("SELECT %1, %2 AS \"_part\", rowid AS \"_row\" FROM \"%3\"%4")
                   .arg(quoted.join(u", "))
                   .arg(i)
                   .arg(tables[i]->name, where);
      // Each part repeats the where clause, so its values are bound again for each table.
      for (const auto& w : s.where) q.params << w.second;
    }
    q.sql = parts.join(u" UNION ALL ");
    order << QStringLiteral("\"_part\"") << QStringLiteral("\"_row\"");
  }
  q.sql += QStringLiteral(" ORDER BY ") + order.join(u", ");
  return q;
}

// Decides, row by row as they are read, which lines go on which page and at
// what height, storing each row's printed texts once.
class Planner {
 public:
  // Takes its own copy of the definition, so section_ and Compiled::t point into the plan rather
  // than into the caller's object. Fixed texts are resolved here once, and page numbers stay as
  // markers until page() fills them in.
  Planner(const ReportDefinition& d, HeaderValues header) : plan_(std::make_shared<PagePlan>()), header_(std::move(header)) {
    PagePlan& p = *plan_;
    p.def = d;
    QSizeF size = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    // QPageSize gives portrait measures; landscape swaps them, as paperSize() does.
    if (d.orientation == QPageLayout::Landscape) size.transpose();
    p.width = size.width();
    p.height = size.height();
    p.left = d.marginLeft;
    p.usable = p.width - d.marginLeft - d.marginRight;
    p.footer = d.pageNumber.isEmpty() ? 0 : d.rowHeight;
    // Lowest height a line may end at: above the bottom margin and the page-number footer.
    bottom_ = p.height - d.marginBottom - p.footer;
    // Points to millimetres (0.3528 mm per point) with room around the text: a 16-point title
    // takes about 16 × 0.3528 × 1.9 ≈ 10.7 mm.
    p.titleHeight = d.title.isEmpty() ? 0 : d.titlePoints * 0.3528 * 1.9;
    p.title = resolve(d.title);
    // The title also names the document and the print job, so it never carries page markers.
    p.title.remove(kPageMark).remove(kPagesMark);
    for (const HeaderRow& h : d.header) {
      HeaderTexts t;
      const Template* parts[] = {&h.left, &h.center, &h.right};
      for (int i = 0; i < 3; ++i) {
        t.set[i] = !parts[i]->isEmpty();
        if (t.set[i]) t.text[i] = resolve(*parts[i]);
      }
      p.header.push_back(std::move(t));
    }
    p.pageNumber = resolve(d.pageNumber);
    for (const SectionDef& s : d.sections) p.headings.push_back(resolve(s.heading));
  }

  // Plans one section's rows as the reader yields them; needed must be the list SectionQuery built
  // for this section, since row values and compiled indexes are positions in it.
  void section(int index, db::Reader& reader, const QStringList& needed) {
    const SectionDef& s = plan_->def.sections[index];
    section_ = &s;
    sectionIndex_ = static_cast<quint16>(index);
    groupEmpty_ = true;
    const double rh = plan_->def.rowHeight;
    // A section starts a page when none is open yet or when it asks for one; otherwise it may
    // continue below the previous section.
    bool fresh = !pageOpen_ || s.newPage;
    if (!fresh) {
      // Go on below the previous section when its captions and a row fit.
      double need = 2 + (s.heading.isEmpty() ? 0 : rh) + 2 * rh;
      // With a row height of 5 and a heading, need is 2 + 5 + 10 = 17 mm: the gap, the heading,
      // the captions and one row. The 1e-6 absorbs rounding in the summed heights.
      if (y_ + need > bottom_ + 1e-6) {
        fresh = true;
      } else {
        y_ += 2;
        sectionHead();
      }
    }
    if (fresh) {
      // The page is opened lazily, at the first line to place, so a new run is counted before any
      // page of it exists.
      pending_ = true;
      if (plan_->def.pageNumbersPerGroup) ++run_;
    }
    compile(s, needed);
    const int groupIndex = s.group ? static_cast<int>(needed.indexOf(s.group->column)) : -1;
    // groupIndex and groupHeader rely on SectionQuery having put the group column and the header's
    // fields into needed.
    const Compiled groupHeader = s.group ? compile(s.group->header, needed) : Compiled{};
    QString lastKey;
    bool first = true;
    Row row(needed.size());
    while (reader.next()) {
      // row is reused for every record; only the texts written by bodyRow and the group header
      // stay in the store.
      for (int i = 0; i < needed.size(); ++i) row[i] = reader.value(i);
      if (s.group) {
        const QString key = row[groupIndex].toString();
        // A group line is planned when the key first appears and whenever it changes; keys are
        // compared as text.
        if (first || key != lastKey) {
          const QString header = resolve(groupHeader, row);
          groupEmpty_ = header.isEmpty();
          // The header is stored before any page opens, because openPage repeats the current group
          // line from groupRef_.
          groupRef_ = static_cast<quint64>(plan_->store.size());
          PutText(plan_->store, header);
          if (s.group->pageBreak && !first) {
            pending_ = true;
            if (plan_->def.pageNumbersPerGroup) ++run_;
          }
          // A group line needs room for itself and one row, so it is never left alone at the
          // bottom. A new page draws the group line itself through openPage, so only the in-flow
          // case calls groupLine.
          if (pending_ || y_ + 2 * rh > bottom_ + 1e-6)
            openPage();
          else
            groupLine();
          lastKey = key;
        }
      }
      first = false;
      // A page break inside a group reopens with the group line and captions repeated by openPage.
      if (pending_ || y_ + rh > bottom_ + 1e-6) openPage();
      bodyRow(row);
    }
    // A report without rows still prints its headings.
    if (pending_) openPage();
  }

  // A fixed form: the panels side by side, their captions, then line by
  // line each panel's text, number and amounts.
  void form(const std::vector<FormPanel>& panels, const QMap<QString, Money>& values) {
    // Always starts on a fresh page; section_ is still null here, so openPage adds no section
    // head. The captions are repeated on every page the form spans.
    const double rh = plan_->def.rowHeight;
    size_t rows = 0;
    // Panels with fewer lines than the longest still get empty boxes on the remaining lines.
    for (const FormPanel& p : panels) rows = std::max(rows, p.lines.size());
    auto captions = [&] {
      double x = plan_->left;
      for (const FormPanel& p : panels)
        for (const FormColumn& c : p.columns) {
          const QRectF r(x, y_, c.width, rh);
          fixed(BoxItem(r));
          fixed(TextItem(r.adjusted(1, 0, -1, 0), c.caption, Align::Center, FontRole::Caption));
          x += c.width;
        }
      y_ += rh;
    };
    openPage();
    captions();
    for (size_t i = 0; i < rows; ++i) {
      if (y_ + rh > bottom_ + 1e-6) {
        openPage();
        captions();
      }
      double x = plan_->left;
      for (const FormPanel& p : panels) {
        // A column with a source prints the amount named by the line, looked up as "TABLE.COLUMN"
        // in values. A number column prints the line number when positive, and any other column
        // prints the line's text.
        const FormLine* line = i < p.lines.size() ? &p.lines[i] : nullptr;
        for (const FormColumn& c : p.columns) {
          const QRectF r(x, y_, c.width, rh);
          fixed(BoxItem(r));
          QString s;
          Align a = Align::Left;
          const bool amount = line && c.source;
          if (amount) {
            a = Align::Right;
            if (!line->amount.isEmpty()) {
              const Money m = values.value(c.source->name + QLatin1Char('.') + line->amount);
              if (!m.isZero()) s = m.format(2, true);
            }
          } else if (line && c.number) {
            a = Align::Center;
            if (line->number > 0) s = QString::number(line->number);
          } else if (line) {
            s = line->text;
          }
          if (!s.isEmpty()) fixed(TextItem(r.adjusted(1, 0, -1, 0), s, a, FontRole::Body, amount));
          x += c.width;
        }
      }
      y_ += rh;
    }
  }

  // Must be called last: it gives the plan to the document, leaving this planner without one.
  ReportDocument finish() {
    PagePlan& p = *plan_;
    // Page numbers count within a run of pages (the whole report, or a
    // group when numbered per group).
    std::map<int, int> runPages;
    // pageRun_ holds one run per page. For runs {1,1,2,2,2} the pages are numbered 1,2,1,2,3 and
    // counted 2,2,3,3,3. Without per-group numbering every page is in run 0, so numbers count the
    // whole report.
    for (int r : pageRun_) ++runPages[r];
    std::map<int, int> seen;
    for (size_t i = 0; i < p.pages.size(); ++i) {
      p.pages[i].number = ++seen[pageRun_[i]];
      p.pages[i].count = runPages[pageRun_[i]];
    }
    // The plan is kept for the document's lifetime, so spare capacity from the growth during
    // planning is released.
    p.store.squeeze();
    p.fixed.shrink_to_fit();
    p.pages.shrink_to_fit();
    ReportDocument doc;
    doc.name = p.def.name;
    doc.title = p.title;
    doc.pageSize = p.def.pageSize;
    doc.orientation = p.def.orientation;
    doc.fontFamily = p.def.fontFamily;
    doc.titlePoints = p.def.titlePoints;
    doc.headerPoints = p.def.headerPoints;
    doc.bodyPoints = p.def.bodyPoints;
    doc.plan = std::move(plan_);
    return doc;
  }

 private:
  // Records a line at the current height on the last page; a page must already be open.
  void op(PlanOp::Kind kind, quint64 ref = 0) {
    PlanOp o;
    o.kind = kind;
    o.y = y_;
    o.ref = ref;
    o.section = sectionIndex_;
    plan_->pages.back().ops.push_back(o);
  }
  // ref is the item's index in plan_->fixed, which page() copies back unchanged.
  void fixed(PageItem item) {
    op(PlanOp::Fixed, plan_->fixed.size());
    plan_->fixed.push_back(std::move(item));
  }

  // A template of a section's row with each field's place in the row and
  // its kind looked up once.
  struct Compiled {
    const Template* t = nullptr;
    std::vector<int> index;          // per part: the place in the row, or -1
    std::vector<schema::Kind> kind;  // per part
  };
  struct CompiledColumn {
    int index = -1;  // the column's place in the row, or -1 for a text
    schema::Kind kind = schema::Kind::Text;
    Compiled text;
  };

  // Looks up each row field's position in needed and its kind in the section's source table once,
  // so resolve() needs no name lookups per row.
  Compiled compile(const Template& t, const QStringList& needed) const {
    Compiled c;
    c.t = &t;
    const schema::Table& source = *section_->source;
    for (const auto& p : t.parts) {
      const bool field = p.kind == Template::Part::Row;
      c.index.push_back(field ? static_cast<int>(needed.indexOf(p.text)) : -1);
      c.kind.push_back(field ? source.columns[source.indexOf(p.text)].kind : schema::Kind::Text);
    }
    return c;
  }
  // Rebuilds the compiled columns for a new section. A column with a name is formatted directly
  // from the row; a column without one is built from its text template.
  void compile(const SectionDef& s, const QStringList& needed) {
    columns_.clear();
    for (const ColumnDef& col : s.columns) {
      CompiledColumn c;
      if (!col.column.isEmpty()) {
        c.index = static_cast<int>(needed.indexOf(col.column));
        c.kind = s.source->columns[s.source->indexOf(col.column)].kind;
      } else {
        c.text = compile(col.text, needed);
      }
      columns_.push_back(std::move(c));
    }
  }

  // Row fields are formatted with FormatPlain at their compiled position; all other parts resolve
  // as when there is no row.
  QString resolve(const Compiled& c, const Row& row) const {
    QString out;
    for (size_t i = 0; i < c.t->parts.size(); ++i) {
      const auto& p = c.t->parts[i];
      if (p.kind == Template::Part::Row)
        out += FormatPlain(row[c.index[i]], c.kind[i]);
      else
        out += resolve(p);
    }
    return out;
  }

  QString resolve(const Template& t) const {
    QString out;
    for (const auto& p : t.parts) out += resolve(p);
    return out;
  }

  // A part that does not depend on a row (a row's field reads as nothing).
  QString resolve(const Template::Part& p) const {
    QString out;
    {
      switch (p.kind) {
        case Template::Part::Literal: out += p.text; break;
        case Template::Part::Page: out += kPageMark; break;
        case Template::Part::Pages: out += kPagesMark; break;
        // Evaluated when the plan is built, so every page shows the same date.
        case Template::Part::Today: out += Clock::today().toString(QStringLiteral("yyyy/MM/dd")); break;
        // A field missing from the values read at build time resolves to an empty text.
        case Template::Part::Header: out += header_.value(p.table + QLatin1Char('.') + p.column); break;
        case Template::Part::Row: break;
      }
    }
    return out;
  }

  // Starts a page: records its run, places the title and header rows, then repeats the group line
  // and section head for a continued section.
  void openPage() {
    PagePlan& p = *plan_;
    // The finished page's ops will not grow any more.
    if (!p.pages.empty()) p.pages.back().ops.shrink_to_fit();
    p.pages.emplace_back();
    pageRun_.push_back(run_);
    pageOpen_ = true;
    pending_ = false;
    y_ = p.def.marginTop;
    op(PlanOp::Head);
    if (p.titleHeight > 0) y_ += p.titleHeight;
    for (size_t i = 0; i < p.header.size(); ++i) y_ += p.def.rowHeight;
    // A 2 mm gap separates the title and header block from the body, only when that block is
    // printed.
    if (p.titleHeight > 0 || !p.header.empty()) y_ += 2;
    if (!section_) return;  // a form draws its own captions
    if (!groupEmpty_ && section_->group) groupLine();
    sectionHead();
  }

  // The section's heading line and its column captions.
  void sectionHead() {
    op(PlanOp::SectionHead);
    if (!section_->heading.isEmpty()) y_ += plan_->def.rowHeight;
    y_ += plan_->def.rowHeight;
  }

  void groupLine() {
    // In a page that already has captions the group line sits in the flow.
    op(PlanOp::GroupLine, groupRef_);
    y_ += plan_->def.rowHeight;
  }

  // Writes this row's column texts to the store back to back. page() reads them in the same column
  // order from the Body op's ref.
  void bodyRow(const Row& row) {
    const quint64 at = static_cast<quint64>(plan_->store.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      const ColumnDef& c = section_->columns[i];
      const CompiledColumn& cc = columns_[i];
      PutText(plan_->store, cc.index < 0 ? resolve(cc.text, row)
                                         : FormatValue(row[cc.index], cc.kind, c.decimals, c.thousands, c.blankZero));
    }
    op(PlanOp::Body, at);
    y_ += plan_->def.rowHeight;
  }

  std::shared_ptr<PagePlan> plan_;
  HeaderValues header_;
  std::vector<CompiledColumn> columns_;
  // The run of each planned page, in page order, parallel to plan_->pages.
  std::vector<int> pageRun_;
  const SectionDef* section_ = nullptr;
  quint16 sectionIndex_ = 0;
  // Store offset of the current group's header text, used for group lines and their repeats.
  quint64 groupRef_ = 0;
  bool groupEmpty_ = true;
  double bottom_ = 0, y_ = 0;
  // Grows by one for each section starting a page and each group page break when numbering per
  // group; unused otherwise.
  int run_ = 0;
  // pageOpen_ lets a section continue on a page; pending_ means the next line must open a new
  // page.
  bool pageOpen_ = false, pending_ = false;
};

// The width of a section's table, used for its heading and group lines.
double TableWidth(const SectionDef& s) {
  double w = 0;
  for (const ColumnDef& c : s.columns) w += c.width;
  return w;
}

}  // namespace

namespace {
// The amounts a form prints: "TABLE.COLUMN" of each source's first row.
QMap<QString, Money> ReadFormValues(const ReportDefinition& d, db::Connection& c) {
  // Collects, per source table, the amount columns named by the lines of the panels that read from
  // it, each once.
  QMap<QString, QStringList> wanted;
  for (const FormPanel& p : d.form)
    for (const FormColumn& col : p.columns)
      if (col.source)
        for (const FormLine& line : p.lines)
          if (!line.amount.isEmpty() && !wanted[col.source->name].contains(line.amount))
            wanted[col.source->name] << line.amount;
  QMap<QString, Money> values;
  for (auto it = wanted.begin(); it != wanted.end(); ++it) {
    if (it.value().isEmpty()) continue;
    // Names come from the registry only (checked when the definition was read).
    const schema::Table& t = RequireReportTable(it.key());
    QStringList quoted;
    for (const QString& col : it.value()) quoted << QStringLiteral("\"%1\"").arg(col);
    db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid LIMIT 1").arg(quoted.join(u", "), t.name));
    // A table without rows leaves its keys out of values.
    if (!r.next()) continue;
    for (int i = 0; i < it.value().size(); ++i) values[t.name + QLatin1Char('.') + it.value()[i]] = r.money(i);
  }
  return values;
}
}  // namespace

// Reads the header values, plans the form if any, then each section in order from a fresh query.
ReportDocument BuildDocument(const ReportDefinition& d, db::Connection& c) {
  ReportDocument doc;
  {
    // The planner is scoped so it goes out of scope after giving up its plan, before the document
    // is returned.
    Planner planner(d, ReadHeaderValues(d, c));
    if (!d.form.empty()) planner.form(d.form, ReadFormValues(d, c));
    for (size_t i = 0; i < d.sections.size(); ++i) {
      // Rows are planned as they are read: none is kept but its texts.
      const RowQuery q = SectionQuery(d.sections[i]);
      db::Reader r = c.read(q.sql, q.params);
      planner.section(static_cast<int>(i), r, q.needed);
    }
    doc = planner.finish();
  }
  return doc;
}

int ReportDocument::pageCount() const { return plan ? static_cast<int>(plan->pages.size()) : 0; }

QSizeF ReportDocument::paperSize() const {
  QSizeF size = QPageSize(pageSize).size(QPageSize::Millimeter);
  if (orientation == QPageLayout::Landscape) size.transpose();
  return size;
}

Page ReportDocument::page(int index) const {
  Page page;
  // An out-of-range index or a document without a plan gives an empty page.
  if (!plan || index < 0 || index >= pageCount()) return page;
  const PagePlan& p = *plan;
  const ReportDefinition& d = p.def;
  const double rh = d.rowHeight;
  const PlannedPage& planned = p.pages[index];
  std::vector<PageItem>& items = page.items;
  for (const PlanOp& o : planned.ops) {
    double y = o.y;
    switch (o.kind) {
      case PlanOp::Head:
        // Head ops draw from their own y: the title first, then one row per header line.
        if (p.titleHeight > 0) {
          items.push_back(TextItem(QRectF(p.left, y, p.usable, p.titleHeight), p.title, Align::Center, FontRole::Title));
          y += p.titleHeight;
        }
        for (const HeaderTexts& h : p.header) {
          const QRectF r(p.left, y, p.usable, rh);
          const Align aligns[] = {Align::Left, Align::Center, Align::Right};
          for (int i = 0; i < 3; ++i)
            if (h.set[i]) items.push_back(TextItem(r, h.text[i], aligns[i], FontRole::Header));
          y += rh;
        }
        break;
      case PlanOp::SectionHead: {
        const SectionDef& s = d.sections[o.section];
        if (!s.heading.isEmpty()) {
          // Stored headings are the texts resolved at build time; the heading template is checked
          // only to know whether a line is drawn.
          items.push_back(TextItem(QRectF(p.left, y, TableWidth(s), rh), p.headings[o.section], Align::Left, FontRole::Group));
          y += rh;
        }
        double x = p.left;
        for (const ColumnDef& c : s.columns) {
          const QRectF r(x, y, c.width, rh);
          items.push_back(BoxItem(r));
          items.push_back(TextItem(r.adjusted(1, 0, -1, 0), c.caption, Align::Center, FontRole::Caption));
          x += c.width;
        }
        break;
      }
      case PlanOp::GroupLine: {
        // A copy of ref, because ReadText advances its position argument.
        quint64 at = o.ref;
        items.push_back(TextItem(QRectF(p.left, y, TableWidth(d.sections[o.section]), rh), ReadText(p.store, at),
                                 Align::Left, FontRole::Group));
        break;
      }
      case PlanOp::Body: {
        const SectionDef& s = d.sections[o.section];
        const schema::Table& t = *s.source;
        quint64 at = o.ref;
        double x = p.left;
        for (const ColumnDef& c : s.columns) {
          const QRectF r(x, y, c.width, rh);
          // Numbers are columns of amount, rate or integer kind; text template columns never are.
          const bool number = !c.column.isEmpty() && IsNumber(t.columns[t.indexOf(c.column)].kind);
          items.push_back(BoxItem(r));
          items.push_back(TextItem(r.adjusted(1, 0, -1, 0), ReadText(p.store, at), c.align, FontRole::Body, number));
          x += c.width;
        }
        break;
      }
      case PlanOp::Fixed:
        items.push_back(p.fixed[o.ref]);
        break;
    }
  }
  // The footer sits just above the bottom margin, in the space the planner kept free below
  // bottom_.
  if (!d.pageNumber.isEmpty())
    items.push_back(TextItem(QRectF(p.left, p.height - d.marginBottom - p.footer, p.usable, p.footer), p.pageNumber,
                             d.pageNumberAlign, FontRole::Header));
  // Page and page-count markers are filled with this page's numbers within its run.
  for (PageItem& item : items) {
    item.text.replace(kPageMark, QString::number(planned.number));
    item.text.replace(kPagesMark, QString::number(planned.count));
  }
  return page;
}

// Lays out every page to collect them, so its cost grows with the page count.
QStringList ReportDocument::texts() const {
  QStringList out;
  for (int i = 0; i < pageCount(); ++i)
    for (const PageItem& item : page(i).items)
      if (item.kind == PageItem::Text && !item.text.isEmpty()) out << item.text;
  return out;
}

void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc) {
  // Full-page mode keeps the painter's origin at the paper's corner, as PageItem coordinates
  // expect.
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(doc.pageSize));
  printer.setPageOrientation(doc.orientation);
  printer.setDocName(doc.title.isEmpty() ? doc.name : doc.title);
}

PagePainter::PagePainter(const ReportDocument& doc, QPainter& painter, double dpiX, double dpiY)
    : painter_(painter), sx_(dpiX / 25.4), sy_(dpiY / 25.4) {
  auto font = [&](double points, bool bold) {
    QFont f(doc.fontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
  };
  // In the order of FontRole.
  fonts_ = {font(doc.titlePoints, true), font(doc.headerPoints, false), font(doc.bodyPoints, false),
            font(doc.bodyPoints, true), font(doc.bodyPoints, true)};
  // Box lines are 0.2 mm wide at the device's horizontal resolution.
  QPen pen(Qt::black);
  pen.setWidthF(0.2 * sx_);
  painter_.setPen(pen);
}

void PagePainter::paint(const Page& page) {
  for (const PageItem& item : page.items) {
    // Item rectangles are converted from millimetres to device dots.
    const QRectF r(item.rect.x() * sx_, item.rect.y() * sy_, item.rect.width() * sx_, item.rect.height() * sy_);
    if (item.kind == PageItem::Box) {
      painter_.drawRect(r);
      continue;
    }
    const QFont& font = fonts_[static_cast<int>(item.role)];
    painter_.setFont(font);
    const int align = item.align == Align::Left ? Qt::AlignLeft : item.align == Align::Right ? Qt::AlignRight : Qt::AlignHCenter;
    QString s = item.text;
    // Each item sets its font again, so a size reduced for one number does not carry over to the
    // next.
    if (item.number) {
      // A number is printed whole: a smaller font until it fits its cell.
      int advance = painter_.fontMetrics().horizontalAdvance(s);
      if (advance > r.width()) {
        QFont smaller = font;
        // The first try scales the size by the width ratio: 9 points, 120 dots of text and a
        // 100-dot cell give 7.5. It then shrinks by 5% per try, for at most 20 tries, while the
        // size stays above 1.
        double points = font.pointSizeF() * r.width() / advance;
        for (int tries = 0; tries < 20 && advance > r.width() && points > 1; ++tries) {
          smaller.setPointSizeF(points);
          painter_.setFont(smaller);
          advance = painter_.fontMetrics().horizontalAdvance(s);
          points *= 0.95;
        }
      }
    } else {
      // Texts are cut to the cell's width with an ellipsis at the end.
      s = painter_.fontMetrics().elidedText(s, Qt::ElideRight, static_cast<int>(r.width()));
    }
    painter_.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, s);
  }
}

bool PaintDocument(QPrinter& printer, const ReportDocument& doc) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  PagePainter pages(doc, painter, printer.logicalDpiX(), printer.logicalDpiY());
  for (int i = 0; i < doc.pageCount(); ++i) {
    // A QPrinter already starts on its first page, so a new page comes only between pages.
    if (i > 0) printer.newPage();
    pages.paint(doc.page(i));
  }
  return painter.end();
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  // Asks glibc to return freed heap to the system; on other libraries nothing is done.
  malloc_trim(0);
#endif
}

}  // namespace quilbo::report
