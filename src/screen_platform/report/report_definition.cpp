/*
 * Turns a report's JSON text, stored under its name in R_REPORTDEF, into a checked
 * ReportDefinition. The result holds page and font settings, title and header templates, page
 * numbering, and then either a form of panels or one or more sections over registry tables. Parser
 * walks the JSON once and resolves every table and column against the schema registry as it goes.
 * Each problem throws at once: kBadDefinition for shape or value errors, kUnknownTable or
 * kUnknownField for names.
 */
#include "screen_platform/report/report_definition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSizeF>

#include "ledger/schema.h"

namespace quilbo::report {


const schema::Table* FindReportTable(QStringView name) { return schema::Find(name); }

// Unlike the parser's table(), an unknown name here throws kOwnError and names no report.
const schema::Table& RequireReportTable(QStringView name) {
  const schema::Table* t = FindReportTable(name);
  if (!t) throw Failure(kOwnError, QStringLiteral("未知的表名：") + name.toString());
  return *t;
}

namespace {

// Holds only the report name for messages; each helper returns a checked value or throws, so
// parse() needs no error returns.
class Parser {
 public:
  explicit Parser(QString name) : name_(std::move(name)) {}

  ReportDefinition parse(const QByteArray& json) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Valid JSON whose top is an array or scalar also lands here, with the parser's own text in
    // the message.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
      bad(QStringLiteral("不是有效的定义（%1）").arg(error.errorString()));
    const QJsonObject o = doc.object();
    // Any key outside this list throws, so a misspelled option fails instead of being ignored.
    checkKeys(o,
              {"title", "page", "font", "rowHeight", "header", "pageNumber", "sections", "source", "where",
               "orderBy", "group", "columns", "heading", "newPage", "union", "form"},
              QStringLiteral("报表"));

    ReportDefinition d;
    d.name = name_;
    if (o.contains(u"page")) parsePage(object(o, "page"), d);
    if (o.contains(u"font")) {
      const QJsonObject f = object(o, "font");
      checkKeys(f, {"family", "title", "header", "body"}, QStringLiteral("font"));
      if (f.contains(u"family")) d.fontFamily = string(f, "family");
      // Each size starts from the ReportDefinition default and is replaced only when its key is
      // present; a present value must be above zero.
      d.titlePoints = positive(f, "title", d.titlePoints);
      d.headerPoints = positive(f, "header", d.headerPoints);
      d.bodyPoints = positive(f, "body", d.bodyPoints);
    }
    d.rowHeight = positive(o, "rowHeight", d.rowHeight);
    // Title and header templates take no row fields: a bare {name} there throws kUnknownField,
    // while {table.column} is allowed.
    d.title = textTemplate(o, "title", false);
    for (const QJsonValue& v : array(o, "header")) {
      if (!v.isObject()) bad(QStringLiteral("header 的每一行必须是对象"));
      const QJsonObject h = v.toObject();
      checkKeys(h, {"left", "center", "right"}, QStringLiteral("header"));
      d.header.push_back(HeaderRow{textTemplate(h, "left", false), textTemplate(h, "center", false),
                                   textTemplate(h, "right", false)});
    }
    if (o.contains(u"pageNumber")) {
      const QJsonObject p = object(o, "pageNumber");
      checkKeys(p, {"text", "align", "perGroup"}, QStringLiteral("pageNumber"));
      d.pageNumber = textTemplate(p, "text", false);
      d.pageNumberAlign = align(p, Align::Center);
      d.pageNumbersPerGroup = boolean(p, "perGroup", false);
    }

    // The three layouts exclude one another: form, a sections array, or the top-level object read
    // as one section. Only source, columns and union count as single-section keys here.
    const bool single = o.contains(u"source") || o.contains(u"columns") || o.contains(u"union");
    if (o.contains(u"form")) {
      if (single || o.contains(u"sections")) bad(QStringLiteral("form 不能与 source/columns/sections 同时使用"));
      parseForm(object(o, "form"), d);
    } else if (o.contains(u"sections")) {
      if (single) bad(QStringLiteral("sections 与 source/columns 不能同时使用"));
      for (const QJsonValue& v : array(o, "sections")) {
        if (!v.isObject()) bad(QStringLiteral("sections 的每一项必须是对象"));
        const QJsonObject s = v.toObject();
        checkKeys(s, {"source", "where", "orderBy", "group", "columns", "heading", "newPage", "union"},
                  QStringLiteral("section"));
        d.sections.push_back(parseSection(s));
      }
      // An empty sections array is rejected, so a returned definition always has at least one
      // section or a form.
      if (d.sections.empty()) bad(QStringLiteral("sections 为空"));
    } else {
      d.sections.push_back(parseSection(o));
    }

    // Widths are in millimetres. Example: A4 portrait is 210 mm wide, and margins [10, 10, 10, 15]
    // leave 210 − 15 − 10 = 185 mm, so columns of 60, 60 and 70 (190 mm) would throw.
    double usable = pageWidth(d) - d.marginLeft - d.marginRight;
    double formWidth = 0;
    for (const FormPanel& panel : d.form) formWidth += panel.width();
    // The 0.01 mm slack lets widths that sum exactly to the usable width pass despite
    // floating-point rounding.
    if (formWidth > usable + 0.01)
      bad(QStringLiteral("form 的宽度 %1 毫米超过页面宽度 %2 毫米").arg(formWidth).arg(usable));
    for (const SectionDef& s : d.sections) {
      double total = 0;
      for (const ColumnDef& c : s.columns) total += c.width;
      if (total > usable + 0.01)
        bad(QStringLiteral("%1 的列宽合计 %2 毫米超过页面宽度 %3 毫米").arg(s.source->name).arg(total).arg(usable));
    }
    return d;
  }

 private:
  [[noreturn]] void bad(const QString& why) const {
    throw Failure(kBadDefinition, QStringLiteral("报表“%1”的定义有误：%2。").arg(name_, why));
  }

  // Landscape swaps the sides, so the page's height in millimetres becomes its width.
  static double pageWidth(const ReportDefinition& d) {
    QSizeF size = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    return d.orientation == QPageLayout::Landscape ? size.height() : size.width();
  }

  void checkKeys(const QJsonObject& o, std::initializer_list<const char*> allowed, const QString& where) const {
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool known = false;
      for (const char* a : allowed)
        if (it.key() == QLatin1String(a)) known = true;
      if (!known) bad(QStringLiteral("%1 中不认识的项目“%2”").arg(where, it.key()));
    }
  }

  // Unlike the other readers, a missing key throws here too, since undefined is not an object;
  // callers test contains() first where the object is optional.
  QJsonObject object(const QJsonObject& o, const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject()) bad(QStringLiteral("%1 必须是对象").arg(QLatin1String(key)));
    return v.toObject();
  }
  // A missing key gives an empty array, so optional lists simply loop zero times.
  QJsonArray array(const QJsonObject& o, const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return {};
    if (!v.isArray()) bad(QStringLiteral("%1 必须是数组").arg(QLatin1String(key)));
    return v.toArray();
  }
  QString string(const QJsonObject& o, const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return {};
    if (!v.isString()) bad(QStringLiteral("%1 必须是文字").arg(QLatin1String(key)));
    return v.toString();
  }
  bool boolean(const QJsonObject& o, const char* key, bool fallback) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    if (!v.isBool()) bad(QStringLiteral("%1 必须是 true 或 false").arg(QLatin1String(key)));
    return v.toBool();
  }
  // The fallback is returned unchecked; only a present value is held to min.
  double number(const QJsonObject& o, const char* key, double fallback, double min) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    if (!v.isDouble() || v.toDouble() < min) bad(QStringLiteral("%1 的数值不对").arg(QLatin1String(key)));
    return v.toDouble();
  }
  // A missing key yields the fallback, which must also be above zero: with fallback 0, as for
  // column widths, the key becomes required.
  double positive(const QJsonObject& o, const char* key, double fallback) const {
    double n = number(o, key, fallback, 0);
    if (n <= 0) bad(QStringLiteral("%1 必须大于 0").arg(QLatin1String(key)));
    return n;
  }
  // A missing or empty align gives the fallback; bad() never returns, so the function needs no
  // final return.
  Align align(const QJsonObject& o, Align fallback) const {
    const QString a = string(o, "align");
    if (a.isEmpty()) return fallback;
    if (a == u"left") return Align::Left;
    if (a == u"center") return Align::Center;
    if (a == u"right") return Align::Right;
    bad(QStringLiteral("align 只能是 left、center 或 right"));
  }

  void parsePage(const QJsonObject& p, ReportDefinition& d) const {
    checkKeys(p, {"size", "orientation", "margins"}, QStringLiteral("page"));
    const QString size = string(p, "size");
    if (!size.isEmpty()) {
      // B5 maps to the JIS B5 size.
      static const std::pair<const char*, QPageSize::PageSizeId> sizes[] = {
          {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B4", QPageSize::B4},
          {"B5", QPageSize::JisB5}, {"Letter", QPageSize::Letter}};
      bool found = false;
      for (const auto& [n, id] : sizes)
        if (size == QLatin1String(n)) d.pageSize = id, found = true;
      if (!found) bad(QStringLiteral("不认识的纸张“%1”").arg(size));
    }
    // An empty or missing orientation means portrait; any other word than portrait or landscape
    // throws.
    const QString orientation = string(p, "orientation");
    if (orientation == u"landscape") d.orientation = QPageLayout::Landscape;
    else if (orientation.isEmpty() || orientation == u"portrait") d.orientation = QPageLayout::Portrait;
    else bad(QStringLiteral("orientation 只能是 portrait 或 landscape"));
    if (p.contains(u"margins")) {
      const QJsonArray m = array(p, "margins");
      // Margins are exactly four non-negative numbers, in the order top, right, bottom, left.
      if (m.size() != 4) bad(QStringLiteral("margins 必须是四个数"));
      double v[4];
      for (int i = 0; i < 4; ++i) {
        if (!m[i].isDouble() || m[i].toDouble() < 0) bad(QStringLiteral("margins 的数值不对"));
        v[i] = m[i].toDouble();
      }
      d.marginTop = v[0], d.marginRight = v[1], d.marginBottom = v[2], d.marginLeft = v[3];
    }
  }

  // The registry's table of that exact name.
  const schema::Table& table(const QString& name) const {
    // An unknown table throws kUnknownTable rather than kBadDefinition, naming both the report and
    // the table.
    const schema::Table* t = FindReportTable(name);
    if (!t)
      throw Failure(kUnknownTable, QStringLiteral("报表“%1”引用的表“%2”不存在。").arg(name_, name));
    return *t;
  }
  // The registry's spelling of a column of the table.
  QString column(const schema::Table& t, const QString& name) const {
    int i = t.indexOf(name);
    if (i < 0)
      throw Failure(kUnknownField, QStringLiteral("报表“%1”引用的字段“%2.%3”不存在。").arg(name_, t.name, name));
    return t.columns[i].name;
  }

  // Parses "{...}" fields. Row fields are allowed only where a source row is
  // at hand (rowTable given).
  Template parseTemplate(const QString& text, const schema::Table* rowTable) const {
    Template t;
    int pos = 0;
    // A field is a brace pair with no braces inside, so a lone { or } stays literal text.
    static const QRegularExpression field(QStringLiteral("\\{([^{}]*)\\}"));
    auto it = field.globalMatch(text);
    auto literal = [&](const QString& s) {
      if (!s.isEmpty()) t.parts.push_back({Template::Part::Literal, s, {}, {}});
    };
    while (it.hasNext()) {
      auto m = it.next();
      // Text between the previous match and this one becomes a literal, and empty gaps add
      // nothing. Example: "Page {page} of {pages}" gives Literal "Page ", Page, Literal " of ",
      // Pages.
      literal(text.mid(pos, m.capturedStart() - pos));
      pos = m.capturedEnd();
      // Spaces inside the braces are ignored, so { page } is the same field as {page}.
      const QString f = m.captured(1).trimmed();
      Template::Part part;
      if (f == u"page") {
        part.kind = Template::Part::Page;
      } else if (f == u"pages") {
        part.kind = Template::Part::Pages;
      } else if (f == u"today") {
        part.kind = Template::Part::Today;
      } else if (f.contains(QLatin1Char('.'))) {
        const schema::Table& tb = table(f.section(QLatin1Char('.'), 0, 0));
        part.kind = Template::Part::Header;
        part.table = tb.name;
        part.column = column(tb, f.section(QLatin1Char('.'), 1));
      } else if (rowTable) {
        part.kind = Template::Part::Row;
        // A row field keeps its column name in text, while header fields use table and column.
        part.text = column(*rowTable, f);
      } else {
        throw Failure(kUnknownField, QStringLiteral("报表“%1”引用的字段“%2”不存在。").arg(name_, f));
      }
      t.parts.push_back(part);
    }
    // The text after the last match, or the whole text when nothing matched, is the closing
    // literal; a missing key leaves an empty template.
    literal(text.mid(pos));
    return t;
  }
  Template textTemplate(const QJsonObject& o, const char* key, bool row, const schema::Table* rowTable = nullptr) const {
    return parseTemplate(string(o, key), row ? rowTable : nullptr);
  }

  void parseForm(const QJsonObject& f, ReportDefinition& d) const {
    checkKeys(f, {"panels"}, QStringLiteral("form"));
    for (const QJsonValue& pv : array(f, "panels")) {
      if (!pv.isObject()) bad(QStringLiteral("panels 的每一项必须是对象"));
      const QJsonObject po = pv.toObject();
      checkKeys(po, {"columns", "lines"}, QStringLiteral("panel"));
      FormPanel panel;
      for (const QJsonValue& cv : array(po, "columns")) {
        if (!cv.isObject()) bad(QStringLiteral("columns 的每一项必须是对象"));
        const QJsonObject co = cv.toObject();
        checkKeys(co, {"caption", "width", "number", "source"}, QStringLiteral("form column"));
        FormColumn col;
        col.caption = string(co, "caption");
        col.width = positive(co, "width", 0);
        col.number = boolean(co, "number", false);
        if (co.contains(u"source")) col.source = &table(string(co, "source"));
        // A form column either numbers the lines or reads amounts from a source table, never both.
        if (col.number && col.source) bad(QStringLiteral("form 的列不能同时有 number 和 source"));
        panel.columns.push_back(col);
      }
      if (panel.columns.empty()) bad(QStringLiteral("form 的 panel 没有列"));
      for (const QJsonValue& lv : array(po, "lines")) {
        if (!lv.isObject()) bad(QStringLiteral("lines 的每一项必须是对象"));
        const QJsonObject lo = lv.toObject();
        checkKeys(lo, {"text", "amount"}, QStringLiteral("form line"));
        FormLine line;
        line.text = string(lo, "text");
        const QString amount = string(lo, "amount");
        if (!amount.isEmpty()) {
          // The amount must name an Amount column in the table of every source column; each one is
          // checked, and the name resolved last is kept.
          for (const FormColumn& col : panel.columns) {
            if (!col.source) continue;
            line.amount = column(*col.source, amount);
            const schema::Kind kind = col.source->columns[col.source->indexOf(line.amount)].kind;
            if (kind != schema::Kind::Amount) bad(QStringLiteral("%1 不是金额列").arg(amount));
          }
          // A panel with no source column leaves amount empty, so a line that asks for an amount
          // throws.
          if (line.amount.isEmpty()) bad(QStringLiteral("form 的 panel 没有金额列（%1）").arg(amount));
          static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
          // The line's number is the trailing digits of the resolved column name, so X12 gives 12;
          // with no trailing digits, toInt() of the empty capture gives 0.
          line.number = digits.match(line.amount).captured(1).toInt();
        }
        panel.lines.push_back(line);
      }
      d.form.push_back(panel);
    }
    if (d.form.empty()) bad(QStringLiteral("form 没有 panel"));
  }

  SectionDef parseSection(const QJsonObject& o) const {
    SectionDef s;
    const QString source = string(o, "source");
    if (source.isEmpty()) bad(QStringLiteral("没有指定 source"));
    s.source = &table(source);
    const schema::Table& t = *s.source;
    for (const QJsonValue& v : array(o, "union")) {
      if (!v.isString()) bad(QStringLiteral("union 的每一项必须是表名"));
      const schema::Table& other = table(v.toString());
      // A union table must be a different table with the same column names and kinds in the same
      // order; naming the source table itself is rejected.
      bool same = other.columns.size() == t.columns.size() && &other != &t;
      for (size_t i = 0; same && i < t.columns.size(); ++i)
        same = other.columns[i].name == t.columns[i].name && other.columns[i].kind == t.columns[i].kind;
      if (!same) bad(QStringLiteral("union 的表“%1”与“%2”的列不同").arg(other.name, t.name));
      s.unionWith.push_back(&other);
    }

    if (o.contains(u"where")) {
      const QJsonObject w = object(o, "where");
      // Each where key must be a column of the source table and each value a string or number;
      // pairs are kept in the order QJsonObject iterates them.
      for (auto it = w.begin(); it != w.end(); ++it) {
        const QJsonValue v = it.value();
        if (!v.isString() && !v.isDouble()) bad(QStringLiteral("where 的值必须是文字或数"));
        s.where.push_back({column(t, it.key()), v.toVariant()});
      }
    }
    for (const QJsonValue& v : array(o, "orderBy")) {
      if (!v.isString()) bad(QStringLiteral("orderBy 的每一项必须是文字"));
      // Each entry is a column name, optionally followed by ASC or DESC in any case, with extra
      // spaces skipped. Example: "SEQ  desc" becomes "SEQ" DESC, quoted in the registry's
      // spelling.
      const QStringList words = v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (words.isEmpty() || words.size() > 2) bad(QStringLiteral("orderBy 的“%1”不对").arg(v.toString()));
      // ROWID in any case orders by rowid; it is refused when union tables are present and is left
      // out of orderColumns, which lists named columns only.
      const bool rowid = words[0].compare(u"ROWID", Qt::CaseInsensitive) == 0;
      if (rowid && !s.unionWith.empty()) bad(QStringLiteral("union 的 orderBy 不能用 ROWID"));
      if (!rowid) s.orderColumns << column(t, words[0]);
      QString piece = rowid ? QStringLiteral("rowid") : QStringLiteral("\"%1\"").arg(column(t, words[0]));
      if (words.size() == 2) {
        const QString dir = words[1].toUpper();
        if (dir != u"ASC" && dir != u"DESC") bad(QStringLiteral("orderBy 的“%1”不对").arg(v.toString()));
        piece += QLatin1Char(' ') + dir;
      }
      s.orderBy << piece;
    }
    if (o.contains(u"group")) {
      const QJsonObject g = object(o, "group");
      checkKeys(g, {"column", "pageBreak", "header"}, QStringLiteral("group"));
      GroupDef group;
      group.column = column(t, string(g, "column"));
      // Groups break the page by default, and the group header may use row fields of the source
      // table.
      group.pageBreak = boolean(g, "pageBreak", true);
      group.header = textTemplate(g, "header", true, &t);
      s.group = group;
    }
    s.heading = textTemplate(o, "heading", false);
    s.newPage = boolean(o, "newPage", true);

    const QJsonArray columns = array(o, "columns");
    if (columns.isEmpty()) bad(QStringLiteral("%1 没有列").arg(t.name));
    for (const QJsonValue& v : columns) {
      if (!v.isObject()) bad(QStringLiteral("columns 的每一项必须是对象"));
      const QJsonObject c = v.toObject();
      checkKeys(c, {"column", "text", "caption", "width", "align", "decimals", "thousands", "blankZero"},
                QStringLiteral("column"));
      ColumnDef col;
      const bool hasColumn = c.contains(u"column"), hasText = c.contains(u"text");
      // Exactly one of column and text is allowed: both or neither throws.
      if (hasColumn == hasText) bad(QStringLiteral("每列必须有 column 或 text 之一"));
      // A text column counts as Text kind, so it aligns left and takes none of the numeric
      // options.
      schema::Kind kind = schema::Kind::Text;
      if (hasColumn) {
        col.column = column(t, string(c, "column"));
        kind = t.columns[t.indexOf(col.column)].kind;
      } else {
        col.text = textTemplate(c, "text", true, &t);
      }
      col.caption = string(c, "caption");
      col.width = positive(c, "width", 0);
      // Amount, Rate and Integer are numeric and right-aligned by default; only Amount and Rate
      // take decimals and thousands.
      const bool numeric = kind == schema::Kind::Amount || kind == schema::Kind::Rate || kind == schema::Kind::Integer;
      col.align = align(c, numeric ? Align::Right : Align::Left);
      const bool money = kind == schema::Kind::Amount || kind == schema::Kind::Rate;
      if (!money && (c.contains(u"decimals") || c.contains(u"thousands")))
        bad(QStringLiteral("decimals 和 thousands 只用于金额列（%1）").arg(col.column.isEmpty() ? col.caption : col.column));
      // Decimals default to 4 for Rate and 2 otherwise and must lie in 0..4; a fraction is cut
      // off, so 2.7 gives 2.
      col.decimals = static_cast<int>(number(c, "decimals", kind == schema::Kind::Rate ? 4 : 2, 0));
      if (col.decimals > 4) bad(QStringLiteral("decimals 最多为 4"));
      col.thousands = boolean(c, "thousands", kind == schema::Kind::Amount);
      col.blankZero = boolean(c, "blankZero", false);
      if (col.blankZero && !numeric) bad(QStringLiteral("blankZero 只用于数值列"));
      s.columns.push_back(col);
    }
    return s;
  }

  QString name_;
};

}  // namespace

ReportDefinition ParseDefinition(const QString& name, const QByteArray& json) { return Parser(name).parse(json); }

ReportDefinition LoadDefinition(db::Connection& c, const QString& name) {
  QVariant text = c.scalar(QStringLiteral("SELECT \"RDEF\" FROM \"R_REPORTDEF\" WHERE \"RNAME\" = ?"), {name});
  // An invalid result is taken as no such report and throws kReportNotFound.
  if (!text.isValid())
    throw Failure(kReportNotFound, QStringLiteral("找不到报表“%1”。").arg(name));
  // The stored text reaches the JSON parser as UTF-8 bytes.
  return ParseDefinition(name, text.toString().toUtf8());
}

}  // namespace quilbo::report
