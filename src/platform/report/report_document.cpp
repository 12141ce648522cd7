#include "platform/report/report_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <map>

#include "platform/core/clock.h"
#include "platform/text/money.h"

namespace quilbo::report {

using db::DbError;

QStringList ReportDocument::texts() const {
  QStringList out;
  for (const Page& p : pages)
    for (const PageItem& i : p.items)
      if (i.kind == PageItem::Text && !i.text.isEmpty()) out << i.text;
  return out;
}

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
    const schema::Table& t = schema::Require(it.key());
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

// One source row: values by registry column name.
using Row = QMap<QString, QVariant>;

std::vector<Row> ReadRows(const SectionDef& s, db::Connection& c) {
  const schema::Table& t = *s.source;
  QStringList needed;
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
  QVariantList params;
  QString sql;
  QStringList order = s.orderBy;
  if (s.unionWith.empty()) {
    sql = QStringLiteral("SELECT %1 FROM \"%2\"%3").arg(quoted.join(u", "), t.name, where);
    for (const auto& w : s.where) params << w.second;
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
      for (const auto& w : s.where) params << w.second;
    }
    sql = parts.join(u" UNION ALL ");
    order << QStringLiteral("\"_part\"") << QStringLiteral("\"_row\"");
  }
  sql += QStringLiteral(" ORDER BY ") + order.join(u", ");

  std::vector<Row> rows;
  db::Reader r = c.read(sql, params);
  while (r.next()) {
    Row row;
    for (int i = 0; i < needed.size(); ++i) row.insert(needed[i], r.value(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

class Layout {
 public:
  Layout(const ReportDefinition& d, HeaderValues header) : d_(d), header_(std::move(header)) {
    QSizeF size = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    if (d.orientation == QPageLayout::Landscape) size.transpose();
    width_ = size.width();
    height_ = size.height();
    left_ = d.marginLeft;
    usable_ = width_ - d.marginLeft - d.marginRight;
    footer_ = d.pageNumber.isEmpty() ? 0 : d.rowHeight;
    bottom_ = height_ - d.marginBottom - footer_;
    titleHeight_ = d.title.isEmpty() ? 0 : d.titlePoints * 0.3528 * 1.9;
    doc_.name = d.name;
    doc_.title = resolve(d.title, nullptr);
    doc_.title.remove(kPageMark).remove(kPagesMark);
    doc_.pageSize = d.pageSize;
    doc_.orientation = d.orientation;
    doc_.fontFamily = d.fontFamily;
    doc_.titlePoints = d.titlePoints;
    doc_.headerPoints = d.headerPoints;
    doc_.bodyPoints = d.bodyPoints;
  }

  void section(const SectionDef& s, const std::vector<Row>& rows) {
    section_ = &s;
    group_.clear();
    const double rh = d_.rowHeight;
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
      if (d_.pageNumbersPerGroup) ++run_;
    }
    QString lastKey;
    bool first = true;
    for (const Row& row : rows) {
      if (s.group) {
        const QString key = row.value(s.group->column).toString();
        if (first || key != lastKey) {
          group_ = resolve(s.group->header, &row);
          if (s.group->pageBreak && !first) {
            pending_ = true;
            if (d_.pageNumbersPerGroup) ++run_;
          }
          if (pending_ || y_ + 2 * rh > bottom_ + 1e-6)
            openPage();
          else
            groupLine();
          lastKey = key;
        }
      }
      first = false;
      if (pending_ || y_ + rh > bottom_ + 1e-6) openPage();
      bodyRow(row);
    }
    // A report without rows still prints its headings.
    if (pending_) openPage();
  }

  ReportDocument finish() {
    // Page numbers count within a run of pages (the whole report, or a
    // group when numbered per group).
    std::map<int, int> runPages;
    for (int r : pageRun_) ++runPages[r];
    std::map<int, int> seen;
    for (size_t i = 0; i < doc_.pages.size(); ++i) {
      const int number = ++seen[pageRun_[i]];
      const int count = runPages[pageRun_[i]];
      Page& page = doc_.pages[i];
      if (!d_.pageNumber.isEmpty())
        page.items.push_back(text(QRectF(left_, height_ - d_.marginBottom - footer_, usable_, footer_),
                                  resolve(d_.pageNumber, nullptr), d_.pageNumberAlign, FontRole::Header));
      for (PageItem& item : page.items) {
        item.text.replace(kPageMark, QString::number(number));
        item.text.replace(kPagesMark, QString::number(count));
      }
    }
    return std::move(doc_);
  }

 private:
  static PageItem text(QRectF r, QString s, Align a, FontRole role) { return PageItem{PageItem::Text, r, std::move(s), a, role}; }
  static PageItem box(QRectF r) { return PageItem{PageItem::Box, r, {}, Align::Left, FontRole::Body}; }
  Page& page() { return doc_.pages.back(); }

  QString resolve(const Template& t, const Row* row) const {
    QString out;
    for (const auto& p : t.parts) {
      switch (p.kind) {
        case Template::Part::Literal: out += p.text; break;
        case Template::Part::Page: out += kPageMark; break;
        case Template::Part::Pages: out += kPagesMark; break;
        case Template::Part::Today: out += Clock::today().toString(QStringLiteral("yyyy/MM/dd")); break;
        case Template::Part::Header: out += header_.value(p.table + QLatin1Char('.') + p.column); break;
        case Template::Part::Row:
          if (row) out += FormatPlain(row->value(p.text), section_->source->columns[section_->source->indexOf(p.text)].kind);
          break;
      }
    }
    return out;
  }

  double tableWidth() const {
    double w = 0;
    for (const ColumnDef& c : section_->columns) w += c.width;
    return w;
  }

  void openPage() {
    doc_.pages.emplace_back();
    pageRun_.push_back(run_);
    pageOpen_ = true;
    pending_ = false;
    y_ = d_.marginTop;
    if (titleHeight_ > 0) {
      page().items.push_back(text(QRectF(left_, y_, usable_, titleHeight_), doc_.title, Align::Center, FontRole::Title));
      y_ += titleHeight_;
    }
    for (const HeaderRow& h : d_.header) {
      const QRectF r(left_, y_, usable_, d_.rowHeight);
      if (!h.left.isEmpty()) page().items.push_back(text(r, resolve(h.left, nullptr), Align::Left, FontRole::Header));
      if (!h.center.isEmpty()) page().items.push_back(text(r, resolve(h.center, nullptr), Align::Center, FontRole::Header));
      if (!h.right.isEmpty()) page().items.push_back(text(r, resolve(h.right, nullptr), Align::Right, FontRole::Header));
      y_ += d_.rowHeight;
    }
    if (titleHeight_ > 0 || !d_.header.empty()) y_ += 2;
    if (!section_) return;  // a form draws its own captions
    if (!group_.isEmpty() && section_->group) groupLine();
    sectionHead();
  }

 public:
  // A fixed form: the panels side by side, their captions, then line by
  // line each panel's text, number and amounts.
  void form(const std::vector<FormPanel>& panels, const QMap<QString, Money>& values) {
    const double rh = d_.rowHeight;
    size_t rows = 0;
    for (const FormPanel& p : panels) rows = std::max(rows, p.lines.size());
    auto captions = [&] {
      double x = left_;
      for (const FormPanel& p : panels)
        for (const FormColumn& c : p.columns) {
          const QRectF r(x, y_, c.width, rh);
          page().items.push_back(box(r));
          page().items.push_back(text(r.adjusted(1, 0, -1, 0), c.caption, Align::Center, FontRole::Caption));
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
      double x = left_;
      for (const FormPanel& p : panels) {
        const FormLine* line = i < p.lines.size() ? &p.lines[i] : nullptr;
        for (const FormColumn& c : p.columns) {
          const QRectF r(x, y_, c.width, rh);
          page().items.push_back(box(r));
          QString s;
          Align a = Align::Left;
          if (line && c.source) {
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
          if (!s.isEmpty()) page().items.push_back(text(r.adjusted(1, 0, -1, 0), s, a, FontRole::Body));
          x += c.width;
        }
      }
      y_ += rh;
    }
  }

 private:

  // The section's heading line and its column captions.
  void sectionHead() {
    const double rh = d_.rowHeight;
    if (!section_->heading.isEmpty()) {
      page().items.push_back(text(QRectF(left_, y_, tableWidth(), rh), resolve(section_->heading, nullptr), Align::Left,
                                  FontRole::Group));
      y_ += rh;
    }
    double x = left_;
    for (const ColumnDef& c : section_->columns) {
      const QRectF r(x, y_, c.width, rh);
      page().items.push_back(box(r));
      page().items.push_back(text(r.adjusted(1, 0, -1, 0), c.caption, Align::Center, FontRole::Caption));
      x += c.width;
    }
    y_ += rh;
  }

  void groupLine() {
    // In a page that already has captions the group line sits in the flow.
    page().items.push_back(text(QRectF(left_, y_, tableWidth(), d_.rowHeight), group_, Align::Left, FontRole::Group));
    y_ += d_.rowHeight;
  }

  void bodyRow(const Row& row) {
    const schema::Table& t = *section_->source;
    double x = left_;
    for (const ColumnDef& c : section_->columns) {
      const QRectF r(x, y_, c.width, d_.rowHeight);
      QString s = c.column.isEmpty()
                      ? resolve(c.text, &row)
                      : FormatValue(row.value(c.column), t.columns[t.indexOf(c.column)].kind, c.decimals, c.thousands,
                                    c.blankZero);
      page().items.push_back(box(r));
      page().items.push_back(text(r.adjusted(1, 0, -1, 0), s, c.align, FontRole::Body));
      x += c.width;
    }
    y_ += d_.rowHeight;
  }

  const ReportDefinition& d_;
  HeaderValues header_;
  ReportDocument doc_;
  std::vector<int> pageRun_;
  const SectionDef* section_ = nullptr;
  QString group_;
  double width_ = 0, height_ = 0, left_ = 0, usable_ = 0, footer_ = 0, bottom_ = 0, titleHeight_ = 0, y_ = 0;
  int run_ = 0;
  bool pageOpen_ = false, pending_ = false;
};

}  // namespace

namespace {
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
    const schema::Table& t = schema::Require(it.key());
    QStringList quoted;
    for (const QString& col : it.value()) quoted << QStringLiteral("\"%1\"").arg(col);
    db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid LIMIT 1").arg(quoted.join(u", "), t.name));
    if (!r.next()) continue;
    for (int i = 0; i < it.value().size(); ++i) values[t.name + QLatin1Char('.') + it.value()[i]] = r.money(i);
  }
  return values;
}
}  // namespace

ReportDocument BuildDocument(const ReportDefinition& d, db::Connection& c) {
  Layout layout(d, ReadHeaderValues(d, c));
  if (!d.form.empty()) layout.form(d.form, ReadFormValues(d, c));
  for (const SectionDef& s : d.sections) layout.section(s, ReadRows(s, c));
  return layout.finish();
}

void ConfigurePrinter(QPrinter& printer, const ReportDocument& doc) {
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(doc.pageSize));
  printer.setPageOrientation(doc.orientation);
  printer.setDocName(doc.title.isEmpty() ? doc.name : doc.title);
}

bool PaintDocument(QPrinter& printer, const ReportDocument& doc) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double sx = printer.logicalDpiX() / 25.4, sy = printer.logicalDpiY() / 25.4;
  auto font = [&](double points, bool bold) {
    QFont f(doc.fontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
  };
  const QFont fonts[] = {font(doc.titlePoints, true), font(doc.headerPoints, false), font(doc.bodyPoints, false),
                         font(doc.bodyPoints, true), font(doc.bodyPoints, true)};
  QPen pen(Qt::black);
  pen.setWidthF(0.2 * sx);
  painter.setPen(pen);
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    if (i > 0) printer.newPage();
    for (const PageItem& item : doc.pages[i].items) {
      const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx, item.rect.height() * sy);
      if (item.kind == PageItem::Box) {
        painter.drawRect(r);
        continue;
      }
      painter.setFont(fonts[static_cast<int>(item.role)]);
      const int align = item.align == Align::Left ? Qt::AlignLeft : item.align == Align::Right ? Qt::AlignRight : Qt::AlignHCenter;
      const QString s = painter.fontMetrics().elidedText(item.text, Qt::ElideRight, static_cast<int>(r.width()));
      painter.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, s);
    }
  }
  return painter.end();
}

}  // namespace quilbo::report
