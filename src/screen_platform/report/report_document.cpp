#include "screen_platform/report/report_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/clock.h"
#include "screen_platform/report/report_file.h"
#include "platform/text/money.h"

namespace quilbo::report {


// One line of a planned page: where it stands and what it prints.
struct PlanOp {
  enum Kind : quint8 { Head, SectionHead, GroupLine, Body, Fixed };
  double y = 0;
  // GroupLine: the place of the group's first row in its section; Body: the
  // first row's place (the next rows follow it, a row height apart); Fixed:
  // the item's index.
  quint64 ref = 0;
  quint32 rows = 0;  // Body: how many rows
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
  std::array<bool, 3> set{};
};

// A template of a section's row with each field's place in the row and its
// kind looked up once.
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

// One source row: the values of the columns the section needs, in the
// order of RowQuery::needed.
using Row = std::vector<QVariant>;

// The statement reading a section's rows and the columns a row keeps.
struct RowQuery {
  QString sql;
  QVariantList params;
  QStringList needed;
  QStringList selected;  // every column the statement gives, needed first
};

// Where a section's rows are read once the first page is out: the copy of
// them made on the file's thread (touched there only).
struct RowCopies {
  std::vector<QString> tables;  // per section: the temporary table, empty until copied
};

struct SectionPlan {
  QString source;  // the table the section reads (the first, for several)
  RowQuery query;
  std::vector<CompiledColumn> columns;
  Compiled groupHeader;
  quint64 rows = 0;
};

// The last rows read of one section, kept for the pages next to them.
struct RowBlock {
  int section = -1;
  quint64 first = 0;
  std::vector<Row> rows;
};

struct PagePlan {
  ReportDefinition def;
  double width = 0, height = 0, left = 0, usable = 0, footer = 0, titleHeight = 0;
  // Texts without a row, resolved once when the report was asked for (so
  // the day of printing is the day it was asked for on every page).
  QString title;
  std::vector<HeaderTexts> header;
  QString pageNumber;
  std::vector<QString> headings;  // per section
  QMap<QString, QString> headerValues;  // "TABLE.COLUMN" -> printed text
  QString today;
  std::vector<PageItem> fixed;  // the items of fixed forms, laid out whole (they are short)
  std::vector<PlannedPage> pages;
  std::vector<SectionPlan> sections;
  std::shared_ptr<ReportFile> file;
  std::shared_ptr<RowCopies> copies;
  // Rows read for the pages in sight, and the group lines read.
  mutable std::mutex cacheMutex;
  mutable RowBlock block;
  mutable std::map<std::pair<int, quint64>, QString> groupLines;
};

namespace {

// Stand-ins for the page number and count until every page is laid out.
const QChar kPageMark(0xE000);
const QChar kPagesMark(0xE001);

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

QString FormatPlain(const QVariant& v, schema::Kind kind) {
  return FormatValue(v, kind, kind == schema::Kind::Rate ? 4 : 2, kind == schema::Kind::Amount, false);
}

// The first row of each table a definition's texts name.
using HeaderValues = QMap<QString, QString>;  // "TABLE.COLUMN" -> printed text

void CollectHeaderFields(const Template& t, QMap<QString, QStringList>& wanted) {
  for (const auto& p : t.parts)
    if (p.kind == Template::Part::Header && !wanted[p.table].contains(p.column)) wanted[p.table] << p.column;
}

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


bool IsNumber(schema::Kind kind) {
  return kind == schema::Kind::Amount || kind == schema::Kind::Rate || kind == schema::Kind::Integer;
}

PageItem TextItem(QRectF r, QString s, Align a, FontRole role, bool number = false) {
  return PageItem{PageItem::Text, r, std::move(s), a, role, number};
}
PageItem BoxItem(QRectF r) { return PageItem{PageItem::Box, r, {}, Align::Left, FontRole::Body, false}; }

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
      parts << QStringLiteral("SELECT %1, %2 AS \"_part\", rowid AS \"_row\" FROM \"%3\"%4")
                   .arg(quoted.join(u", "))
                   .arg(i)
                   .arg(tables[i]->name, where);
      for (const auto& w : s.where) q.params << w.second;
    }
    q.sql = parts.join(u" UNION ALL ");
    order << QStringLiteral("\"_part\"") << QStringLiteral("\"_row\"");
    selected << QStringLiteral("_part") << QStringLiteral("_row");
  }
  q.sql += QStringLiteral(" ORDER BY ") + order.join(u", ");
  q.selected = selected;
  return q;
}

// The printed texts of a section's rows: templates resolved against the
// values read once (header fields, the day of asking) and a row's fields.
class RowTexts {
 public:
  RowTexts(const QMap<QString, QString>& header, QString today) : header_(header), today_(std::move(today)) {}

  // A part that does not depend on a row (a row's field reads as nothing).
  QString part(const Template::Part& p) const {
    switch (p.kind) {
      case Template::Part::Literal: return p.text;
      case Template::Part::Page: return kPageMark;
      case Template::Part::Pages: return kPagesMark;
      case Template::Part::Today: return today_;
      case Template::Part::Header: return header_.value(p.table + QLatin1Char('.') + p.column);
      case Template::Part::Row: break;
    }
    return {};
  }
  QString text(const Template& t) const {
    QString out;
    for (const auto& p : t.parts) out += part(p);
    return out;
  }
  QString text(const Compiled& c, const Row& row) const {
    QString out;
    for (size_t i = 0; i < c.t->parts.size(); ++i) {
      const auto& p = c.t->parts[i];
      if (p.kind == Template::Part::Row)
        out += FormatPlain(row[c.index[i]], c.kind[i]);
      else
        out += part(p);
    }
    return out;
  }

  static Compiled compile(const Template& t, const schema::Table& source, const QStringList& needed) {
    Compiled c;
    c.t = &t;
    for (const auto& p : t.parts) {
      const bool field = p.kind == Template::Part::Row;
      c.index.push_back(field ? static_cast<int>(needed.indexOf(p.text)) : -1);
      c.kind.push_back(field ? source.columns[source.indexOf(p.text)].kind : schema::Kind::Text);
    }
    return c;
  }
  static std::vector<CompiledColumn> compile(const SectionDef& s, const QStringList& needed) {
    std::vector<CompiledColumn> columns;
    for (const ColumnDef& col : s.columns) {
      CompiledColumn c;
      if (!col.column.isEmpty()) {
        c.index = static_cast<int>(needed.indexOf(col.column));
        c.kind = s.source->columns[s.source->indexOf(col.column)].kind;
      } else {
        c.text = compile(col.text, *s.source, needed);
      }
      columns.push_back(std::move(c));
    }
    return columns;
  }

 private:
  const QMap<QString, QString>& header_;
  QString today_;
};

QString TodayText() { return Clock::today().toString(QStringLiteral("yyyy/MM/dd")); }

// Whether a template can print as nothing: only when none of its parts is
// a text of its own, a page number or the day.
bool CanBeBlank(const Template& t) {
  for (const auto& p : t.parts) {
    if (p.kind == Template::Part::Literal && !p.text.isEmpty()) return false;
    if (p.kind == Template::Part::Page || p.kind == Template::Part::Pages || p.kind == Template::Part::Today) return false;
  }
  return true;
}

// The runs of one section found by reading its rows in order: a new run
// where the group value changes (compared as printed text, NULL as
// nothing).
std::vector<RowRun> ReadSectionRuns(const SectionDef& s, db::Connection& c, const RowTexts& texts) {
  const RowQuery q = SectionQuery(s);
  std::vector<RowRun> runs;
  const int groupIndex = s.group ? static_cast<int>(q.needed.indexOf(s.group->column)) : -1;
  const Compiled header = s.group ? RowTexts::compile(s.group->header, *s.source, q.needed) : Compiled{};
  db::Reader r = c.read(q.sql, q.params);
  Row row(q.needed.size());
  QString lastKey;
  quint64 index = 0;
  while (r.next()) {
    if (runs.empty() || s.group) {
      for (int i = 0; i < q.needed.size(); ++i) row[i] = r.value(i);
      const QString key = s.group ? row[groupIndex].toString() : QString();
      if (runs.empty() || key != lastKey) {
        runs.push_back(RowRun{index, 0, s.group ? texts.text(header, row).isEmpty() : true});
        lastKey = key;
      }
    }
    ++runs.back().rows;
    ++index;
  }
  return runs;
}

// The runs of one section counted by the database: the rows of each group
// value with the first and last row of each, one grouped query. The values
// form runs in the order the rows were written when no value's rows reach
// past the next value's first row; otherwise, or when the section reads in
// another order, the group values are read in order. Without a group, the
// rows are counted.
std::vector<RowRun> CountSectionRuns(const SectionDef& s, db::Connection& c, const RowTexts& texts) {
  QStringList conditions;
  QVariantList params;
  for (const auto& [col, value] : s.where) {
    conditions << QStringLiteral("\"%1\" = ?").arg(col);
    params << value;
  }
  const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(u" AND ");
  if (!s.group) {
    std::vector<const schema::Table*> tables{s.source};
    tables.insert(tables.end(), s.unionWith.begin(), s.unionWith.end());
    quint64 rows = 0;
    for (const schema::Table* t : tables)
      rows += c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"%2").arg(t->name, where), params).toULongLong();
    if (rows == 0) return {};
    return {RowRun{0, rows, true}};
  }
  if (!s.unionWith.empty() || !s.orderBy.isEmpty()) return ReadSectionRuns(s, c, texts);

  struct Group {
    qint64 min, max;
    quint64 rows;
  };
  std::vector<Group> groups;
  {
    // The value as the rows compare it: its text, NULL as the empty text.
    db::Reader r = c.read(QStringLiteral("SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM \"%1\"%2 "
                                         "GROUP BY COALESCE(CAST(\"%3\" AS TEXT), '')")
                              .arg(s.source->name, where, s.group->column),
                          params);
    while (r.next())
      groups.push_back(Group{r.integer(1), r.integer(2), static_cast<quint64>(r.integer(0))});
  }
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.min < b.min; });
  for (size_t i = 1; i < groups.size(); ++i)
    if (groups[i - 1].max > groups[i].min) return ReadSectionRuns(s, c, texts);

  std::vector<RowRun> runs;
  quint64 first = 0;
  const bool blank = CanBeBlank(s.group->header);
  const RowQuery q = SectionQuery(s);
  const Compiled header = RowTexts::compile(s.group->header, *s.source, q.needed);
  QStringList quoted;
  for (const QString& col : q.needed) quoted << QStringLiteral("\"%1\"").arg(col);
  for (const Group& g : groups) {
    RowRun run{first, g.rows, false};
    if (blank) {
      // The group line of a header made of fields alone: its first row's.
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid = %3")
                                .arg(quoted.join(u", "), s.source->name)
                                .arg(g.min));
      Row row(q.needed.size());
      if (r.next())
        for (int i = 0; i < q.needed.size(); ++i) row[i] = r.value(i);
      run.headerEmpty = texts.text(header, row).isEmpty();
    }
    runs.push_back(run);
    first += g.rows;
  }
  return runs;
}

// Decides from the runs of rows alone which lines go on which page and at
// what height; the rows are read only when a page is laid out.
class Planner {
 public:
  Planner(const ReportDefinition& d, QMap<QString, QString> header) : plan_(std::make_shared<PagePlan>()) {
    PagePlan& p = *plan_;
    p.def = d;
    p.headerValues = std::move(header);
    p.today = TodayText();
    const RowTexts texts(p.headerValues, p.today);
    QSizeF size = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    if (d.orientation == QPageLayout::Landscape) size.transpose();
    p.width = size.width();
    p.height = size.height();
    p.left = d.marginLeft;
    p.usable = p.width - d.marginLeft - d.marginRight;
    p.footer = d.pageNumber.isEmpty() ? 0 : d.rowHeight;
    bottom_ = p.height - d.marginBottom - p.footer;
    p.titleHeight = d.title.isEmpty() ? 0 : d.titlePoints * 0.3528 * 1.9;
    p.title = texts.text(d.title);
    p.title.remove(kPageMark).remove(kPagesMark);
    for (const HeaderRow& h : d.header) {
      HeaderTexts t;
      const Template* parts[] = {&h.left, &h.center, &h.right};
      for (int i = 0; i < 3; ++i) {
        t.set[i] = !parts[i]->isEmpty();
        if (t.set[i]) t.text[i] = texts.text(*parts[i]);
      }
      p.header.push_back(std::move(t));
    }
    p.pageNumber = texts.text(d.pageNumber);
    for (const SectionDef& s : p.def.sections) {
      p.headings.push_back(texts.text(s.heading));
      SectionPlan sp;
      sp.source = s.source->name;
      sp.query = SectionQuery(s);
      sp.columns = RowTexts::compile(s, sp.query.needed);
      if (s.group) sp.groupHeader = RowTexts::compile(s.group->header, *s.source, sp.query.needed);
      p.sections.push_back(std::move(sp));
    }
  }

  void section(int index, const std::vector<RowRun>& runs) {
    const SectionDef& s = plan_->def.sections[index];
    section_ = &s;
    sectionIndex_ = static_cast<quint16>(index);
    groupEmpty_ = true;
    const double rh = plan_->def.rowHeight;
    bool fresh = !pageOpen_ || s.newPage;
    if (!fresh) {
      // Go on below the previous section when its captions and a row fit.
      double need = 2 + (s.heading.isEmpty() ? 0 : rh) + 2 * rh;
      if (y_ + need > bottom_ + 1e-6) {
        fresh = true;
      } else {
        y_ += 2;
        sectionHead();
      }
    }
    if (fresh) {
      pending_ = true;
      if (plan_->def.pageNumbersPerGroup) ++run_;
    }
    bool first = true;
    for (const RowRun& run : runs) {
      if (s.group) {
        groupEmpty_ = run.headerEmpty;
        groupRef_ = run.first;
        if (s.group->pageBreak && !first) {
          pending_ = true;
          if (plan_->def.pageNumbersPerGroup) ++run_;
        }
        // The group's line never ends a page alone: it goes on only with
        // the group's first row below it.
        if (pending_ || y_ + 2 * rh > bottom_ + 1e-6)
          openPage();
        else
          groupLine();
      }
      first = false;
      for (quint64 k = 0; k < run.rows; ++k) {
        if (pending_ || y_ + rh > bottom_ + 1e-6) openPage();
        bodyRow(run.first + k);
      }
      plan_->sections[index].rows = run.first + run.rows;
    }
    // A report without rows still prints its headings.
    if (pending_) openPage();
  }

  // A fixed form: the panels side by side, their captions, then line by
  // line each panel's text, number and amounts.
  void form(const std::vector<FormPanel>& panels, const QMap<QString, Money>& values) {
    const double rh = plan_->def.rowHeight;
    size_t rows = 0;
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

  std::shared_ptr<PagePlan> finish() {
    PagePlan& p = *plan_;
    // Page numbers count within a run of pages (the whole report, or a
    // group when numbered per group).
    std::map<int, int> runPages;
    for (int r : pageRun_) ++runPages[r];
    std::map<int, int> seen;
    for (size_t i = 0; i < p.pages.size(); ++i) {
      p.pages[i].number = ++seen[pageRun_[i]];
      p.pages[i].count = runPages[pageRun_[i]];
    }
    if (!p.pages.empty()) p.pages.back().ops.shrink_to_fit();
    p.fixed.shrink_to_fit();
    p.pages.shrink_to_fit();
    return std::move(plan_);
  }

 private:
  void op(PlanOp::Kind kind, quint64 ref = 0) {
    PlanOp o;
    o.kind = kind;
    o.y = y_;
    o.ref = ref;
    o.section = sectionIndex_;
    plan_->pages.back().ops.push_back(o);
  }
  void fixed(PageItem item) {
    op(PlanOp::Fixed, plan_->fixed.size());
    plan_->fixed.push_back(std::move(item));
  }

  void openPage() {
    PagePlan& p = *plan_;
    if (!p.pages.empty()) p.pages.back().ops.shrink_to_fit();
    p.pages.emplace_back();
    pageRun_.push_back(run_);
    pageOpen_ = true;
    pending_ = false;
    y_ = p.def.marginTop;
    op(PlanOp::Head);
    if (p.titleHeight > 0) y_ += p.titleHeight;
    for (size_t i = 0; i < p.header.size(); ++i) y_ += p.def.rowHeight;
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

  void bodyRow(quint64 index) {
    std::vector<PlanOp>& ops = plan_->pages.back().ops;
    // A row right below the previous one joins its line of rows.
    if (!ops.empty() && ops.back().kind == PlanOp::Body && ops.back().section == sectionIndex_ &&
        ops.back().ref + ops.back().rows == index) {
      ++ops.back().rows;
    } else {
      op(PlanOp::Body, index);
      ops.back().rows = 1;
    }
    y_ += plan_->def.rowHeight;
  }

  std::shared_ptr<PagePlan> plan_;
  std::vector<int> pageRun_;
  const SectionDef* section_ = nullptr;
  quint16 sectionIndex_ = 0;
  quint64 groupRef_ = 0;
  bool groupEmpty_ = true;
  double bottom_ = 0, y_ = 0;
  int run_ = 0;
  bool pageOpen_ = false, pending_ = false;
};

double TableWidth(const SectionDef& s) {
  double w = 0;
  for (const ColumnDef& c : s.columns) w += c.width;
  return w;
}

// The amounts a form prints: "TABLE.COLUMN" of each source's first row.
QMap<QString, Money> ReadFormValues(const ReportDefinition& d, db::Connection& c) {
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
    if (!r.next()) continue;
    for (int i = 0; i < it.value().size(); ++i) values[t.name + QLatin1Char('.') + it.value()[i]] = r.money(i);
  }
  return values;
}

QString CopyName(int section) { return QStringLiteral("report_rows_%1").arg(section); }

// Reads rows [first, first + count) of a section in its order: from the
// copy once it is made, else from the tables themselves. On the file's
// thread.
std::vector<Row> ReadRows(db::Connection& c, const RowCopies& copies, int section, const RowQuery& q, quint64 first,
                          quint64 count) {
  QStringList quoted;
  for (const QString& col : q.needed) quoted << QStringLiteral("\"%1\"").arg(col);
  const QString& copy = copies.tables[section];
  db::Reader r = copy.isEmpty()
                     ? c.read(q.sql + QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(first), q.params)
                     : c.read(QStringLiteral("SELECT %1 FROM temp.\"%2\" WHERE rowid BETWEEN %3 AND %4 ORDER BY rowid")
                                  .arg(quoted.join(u", "), copy)
                                  .arg(first + 1)
                                  .arg(first + count));
  std::vector<Row> rows;
  rows.reserve(count);
  while (r.next()) {
    Row row(q.needed.size());
    for (int i = 0; i < q.needed.size(); ++i) row[i] = r.value(i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Copies every section's rows in their order into a temporary table of the
// report's connection (a file SQLite removes when the connection closes),
// then lets the database file go. On the file's thread, while the file is
// held as it was when the report was asked for.
void CopyRows(db::Connection& c, RowCopies& copies, const std::vector<SectionPlan>& sections) {
  try {
    c.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    // Only the temporary tables are written; the file stays untouched.
    c.exec(QStringLiteral("PRAGMA query_only = 0"));
    for (size_t i = 0; i < sections.size(); ++i) {
      const SectionPlan& s = sections[i];
      if (s.rows == 0) continue;
      // The columns keep their declared types, so they read back as the
      // tables' own do.
      QMap<QString, QString> declared;
      {
        db::Reader r = c.read(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {s.source});
        while (r.next()) declared[r.text(0)] = r.text(1);
      }
      QStringList columns;
      for (const QString& col : s.query.selected)
        columns << QStringLiteral("\"%1\" %2").arg(col, declared.value(col, QStringLiteral("INTEGER")));
      const QString name = CopyName(static_cast<int>(i));
      c.exec(QStringLiteral("CREATE TEMP TABLE \"%1\" (%2)").arg(name, columns.join(u", ")));
      c.exec(QStringLiteral("INSERT INTO temp.\"%1\" ").arg(name) + s.query.sql, s.query.params);
      copies.tables[i] = name;
    }
  } catch (const Failure& e) {
    // The sections not copied are read from the file itself.
    qWarning("report copy: %s", qPrintable(e.text()));
  }
  try {
    c.exec(QStringLiteral("PRAGMA query_only = 1"));
  } catch (const Failure&) {
    // The setting only guards against a write this connection never makes
    // (it reads from here on): the report goes on without it.
  }
}

}  // namespace

std::vector<std::vector<RowRun>> CountRowRuns(const ReportDefinition& d, db::Connection& c) {
  const QMap<QString, QString> header = ReadHeaderValues(d, c);
  const RowTexts texts(header, TodayText());
  std::vector<std::vector<RowRun>> runs;
  for (const SectionDef& s : d.sections) runs.push_back(CountSectionRuns(s, c, texts));
  return runs;
}

std::vector<std::vector<RowRun>> ReadRowRuns(const ReportDefinition& d, db::Connection& c) {
  const QMap<QString, QString> header = ReadHeaderValues(d, c);
  const RowTexts texts(header, TodayText());
  std::vector<std::vector<RowRun>> runs;
  for (const SectionDef& s : d.sections) runs.push_back(ReadSectionRuns(s, c, texts));
  return runs;
}

ReportDocument BuildDocument(std::shared_ptr<ReportFile> file, const QString& reportName) {
  struct Counted {
    ReportDefinition def;
    QMap<QString, QString> header;
    QMap<QString, Money> form;
    std::vector<std::vector<RowRun>> runs;
  };
  ReportFile* f = file.get();
  // The file is held from the first count until every row is copied aside,
  // so the counts, the first page and the copy see the same rows.
  Counted counted = file->run([f, &reportName](db::Connection& c) {
    f->hold(c);
    Counted r;
    r.def = LoadDefinition(c, reportName);
    r.header = ReadHeaderValues(r.def, c);
    if (!r.def.form.empty()) r.form = ReadFormValues(r.def, c);
    const RowTexts texts(r.header, TodayText());
    for (const SectionDef& s : r.def.sections) r.runs.push_back(CountSectionRuns(s, c, texts));
    return r;
  });
  Planner planner(counted.def, std::move(counted.header));
  if (!counted.def.form.empty()) planner.form(counted.def.form, counted.form);
  for (size_t i = 0; i < counted.runs.size(); ++i) planner.section(static_cast<int>(i), counted.runs[i]);
  std::shared_ptr<PagePlan> plan = planner.finish();
  plan->file = std::move(file);
  plan->copies = std::make_shared<RowCopies>();
  plan->copies->tables.resize(plan->sections.size());

  ReportDocument doc;
  doc.name = plan->def.name;
  doc.title = plan->title;
  doc.pageSize = plan->def.pageSize;
  doc.orientation = plan->def.orientation;
  doc.fontFamily = plan->def.fontFamily;
  doc.titlePoints = plan->def.titlePoints;
  doc.headerPoints = plan->def.headerPoints;
  doc.bodyPoints = plan->def.bodyPoints;
  doc.plan = plan;
  // The first page's rows are read now, from the file as held.
  if (doc.pageCount() > 0) doc.page(0);
  // Then the rest are copied aside and the file let go; the pages read
  // after wait for the copy on the file's thread.
  f->post([copies = plan->copies, sections = &plan->sections, f](db::Connection& c) {
    CopyRows(c, *copies, *sections);
    f->release();
  });
  return doc;
}

int ReportDocument::pageCount() const { return plan ? static_cast<int>(plan->pages.size()) : 0; }

QSizeF ReportDocument::paperSize() const {
  QSizeF size = QPageSize(pageSize).size(QPageSize::Millimeter);
  if (orientation == QPageLayout::Landscape) size.transpose();
  return size;
}

namespace {

// Rows read at once for the pages following the one asked for: a preview
// scrolled or a document printed reads its rows in few statements.
constexpr quint64 kRowsReadAhead = 2048;

// The rows [first, first + count) of a section, from the block last read
// or read now with the rows after them.
std::vector<Row> RowsOf(const PagePlan& p, int section, quint64 first, quint64 count) {
  std::lock_guard<std::mutex> lock(p.cacheMutex);
  RowBlock& b = p.block;
  if (b.section != section || first < b.first || first + count > b.first + b.rows.size()) {
    const quint64 total = p.sections[section].rows;
    const quint64 wanted = std::min(total - std::min(total, first), std::max(count, kRowsReadAhead));
    b.section = -1;
    b.rows = p.file->run([copies = p.copies, &q = p.sections[section].query, section, first, wanted](db::Connection& c) {
      return ReadRows(c, *copies, section, q, first, wanted);
    });
    b.section = section;
    b.first = first;
  }
  const auto from = b.rows.begin() + static_cast<qint64>(std::min<quint64>(first - b.first, b.rows.size()));
  const auto to = from + static_cast<qint64>(std::min<quint64>(count, static_cast<quint64>(b.rows.end() - from)));
  return std::vector<Row>(from, to);
}

QString GroupLineOf(const PagePlan& p, const RowTexts& texts, int section, quint64 first) {
  {
    std::lock_guard<std::mutex> lock(p.cacheMutex);
    auto it = p.groupLines.find({section, first});
    if (it != p.groupLines.end()) return it->second;
  }
  // Read alone: the block of rows stays with the page's own rows.
  const std::vector<Row> rows = p.file->run([copies = p.copies, &q = p.sections[section].query, section, first](db::Connection& c) {
    return ReadRows(c, *copies, section, q, first, 1);
  });
  const QString text = rows.empty() ? QString() : texts.text(p.sections[section].groupHeader, rows.front());
  std::lock_guard<std::mutex> lock(p.cacheMutex);
  if (p.groupLines.size() > 4096) p.groupLines.clear();
  p.groupLines[{section, first}] = text;
  return text;
}

}  // namespace

Page ReportDocument::page(int index) const {
  Page page;
  if (!plan || index < 0 || index >= pageCount()) return page;
  const PagePlan& p = *plan;
  const ReportDefinition& d = p.def;
  const RowTexts texts(p.headerValues, p.today);
  const double rh = d.rowHeight;
  const PlannedPage& planned = p.pages[index];
  std::vector<PageItem>& items = page.items;
  for (const PlanOp& o : planned.ops) {
    double y = o.y;
    switch (o.kind) {
      case PlanOp::Head:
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
      case PlanOp::GroupLine:
        items.push_back(TextItem(QRectF(p.left, y, TableWidth(d.sections[o.section]), rh),
                                 GroupLineOf(p, texts, o.section, o.ref), Align::Left, FontRole::Group));
        break;
      case PlanOp::Body: {
        const SectionDef& s = d.sections[o.section];
        const SectionPlan& sp = p.sections[o.section];
        const schema::Table& t = *s.source;
        const std::vector<Row> rows = RowsOf(p, o.section, o.ref, o.rows);
        if (rows.size() != o.rows)
          throw Failure(kOwnError, QStringLiteral("报表“%1”的第 %2 页读不到数据。").arg(d.name).arg(index + 1));
        for (const Row& row : rows) {
          double x = p.left;
          for (size_t i = 0; i < s.columns.size(); ++i) {
            const ColumnDef& c = s.columns[i];
            const CompiledColumn& cc = sp.columns[i];
            const QRectF r(x, y, c.width, rh);
            const bool number = !c.column.isEmpty() && IsNumber(t.columns[t.indexOf(c.column)].kind);
            items.push_back(BoxItem(r));
            items.push_back(TextItem(r.adjusted(1, 0, -1, 0),
                                     cc.index < 0 ? texts.text(cc.text, row)
                                                  : FormatValue(row[cc.index], cc.kind, c.decimals, c.thousands, c.blankZero),
                                     c.align, FontRole::Body, number));
            x += c.width;
          }
          y += rh;
        }
        break;
      }
      case PlanOp::Fixed:
        items.push_back(p.fixed[o.ref]);
        break;
    }
  }
  if (!d.pageNumber.isEmpty())
    items.push_back(TextItem(QRectF(p.left, p.height - d.marginBottom - p.footer, p.usable, p.footer), p.pageNumber,
                             d.pageNumberAlign, FontRole::Header));
  for (PageItem& item : items) {
    item.text.replace(kPageMark, QString::number(planned.number));
    item.text.replace(kPagesMark, QString::number(planned.count));
  }
  return page;
}

QStringList ReportDocument::texts() const {
  QStringList out;
  for (int i = 0; i < pageCount(); ++i)
    for (const PageItem& item : page(i).items)
      if (item.kind == PageItem::Text && !item.text.isEmpty()) out << item.text;
  return out;
}

void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc) {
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
  QPen pen(Qt::black);
  pen.setWidthF(0.2 * sx_);
  painter_.setPen(pen);
}

void PagePainter::paint(const Page& page) {
  for (const PageItem& item : page.items) {
    const QRectF r(item.rect.x() * sx_, item.rect.y() * sy_, item.rect.width() * sx_, item.rect.height() * sy_);
    if (item.kind == PageItem::Box) {
      painter_.drawRect(r);
      continue;
    }
    const QFont& font = fonts_[static_cast<int>(item.role)];
    painter_.setFont(font);
    const int align = item.align == Align::Left ? Qt::AlignLeft : item.align == Align::Right ? Qt::AlignRight : Qt::AlignHCenter;
    QString s = item.text;
    if (item.number) {
      // A number is printed whole: a smaller font until it fits its cell.
      int advance = painter_.fontMetrics().horizontalAdvance(s);
      if (advance > r.width()) {
        QFont smaller = font;
        double points = font.pointSizeF() * r.width() / advance;
        for (int tries = 0; tries < 20 && advance > r.width() && points > 1; ++tries) {
          smaller.setPointSizeF(points);
          painter_.setFont(smaller);
          advance = painter_.fontMetrics().horizontalAdvance(s);
          points *= 0.95;
        }
      }
    } else {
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
    if (i > 0) printer.newPage();
    pages.paint(doc.page(i));
  }
  return painter.end();
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace quilbo::report
