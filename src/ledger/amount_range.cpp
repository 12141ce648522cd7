#include "ledger/amount_range.h"

#include <QStringList>

#include "ledger/schema.h"

namespace quilbo::ledger {

namespace {

// The amount columns of a table, from the schema registry.
QStringList AmountColumns(const QString& table) {
  QStringList out;
  for (const schema::Column& col : schema::Require(table).columns)
    if (col.kind == schema::Kind::Amount) out << col.name;
  return out;
}

// "c NOT BETWEEN -L AND L OR ..." for the columns; a value stored as a
// floating-point number (an integer sum that overflowed) fails it too.
QString OutsideCondition(const QStringList& columns, Money limit) {
  QStringList parts;
  const QString l = QString::number(limit.raw());
  for (const QString& col : columns)
    parts << QStringLiteral("(%1 NOT BETWEEN -%2 AND %2 OR typeof(%1) NOT IN ('integer', 'null'))").arg(col, l);
  return parts.join(QStringLiteral(" OR "));
}

bool Outside(db::Connection& c, const QString& table, const QString& where, const QVariantList& params, Money limit) {
  const QString sql = QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 AND (%3) LIMIT 1")
                          .arg(table, where, OutsideCondition(AmountColumns(table), limit));
  return c.read(sql, params).next();
}

// The sum of the columns' values of the rows, each counted positive, read
// in one pass; nullopt beyond the total range. SQLite refuses a sum beyond
// 64 bits with an error, which counts as beyond every range.
std::optional<Money> AbsoluteSum(db::Connection& c, const QString& table, const QStringList& columns, const QString& where,
                                 const QVariantList& params) {
  QStringList parts;
  for (const QString& col : columns) parts << QStringLiteral("COALESCE(SUM(ABS(%1)), 0)").arg(col);
  try {
    const Money sum = Money::fromRaw(
        c.scalar(QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3").arg(parts.join(u" + "), table, where), params)
            .toLongLong());
    if (!sum.withinTotalRange()) return std::nullopt;
    return sum;
  } catch (const Failure& e) {
    if (e.text().contains(QStringLiteral("integer overflow"))) return std::nullopt;
    throw;
  }
}

// Both sides of the lines, counted positive; nullopt beyond the total range.
std::optional<Money> LineTurnover(db::Connection& c, const QString& where, const QVariantList& params) {
  return AbsoluteSum(c, QStringLiteral("T_SI_MEISAI"), {QStringLiteral("KRKIN"), QStringLiteral("KSKIN")}, where, params);
}

// Every opening balance, counted positive; nullopt beyond the total range.
std::optional<Money> OpeningTurnover(db::Connection& c, const QString& cid) {
  const std::optional<Money> chart =
      AbsoluteSum(c, QStringLiteral("T_KANJO"), {QStringLiteral("KISYUZAN")}, QStringLiteral("1 = 1"), {});
  const std::optional<Money> subs =
      AbsoluteSum(c, QStringLiteral("T_HOJOKAMOKU"), {QStringLiteral("KISYUZAN")}, QStringLiteral("CID = ?"), {cid});
  if (!chart || !subs || !(*chart + *subs).withinTotalRange()) return std::nullopt;
  return *chart + *subs;
}

QString TurnoverText() {
  return OutOfRangeText(QStringLiteral("本账套的分录金额与期初余额的合计"), Money::totalLimit());
}

// What tells whether anything was written to the file since a figure was
// read: the open, the connection's own change count and data_version (which
// moves when another connection commits).
struct FileState {
  quint64 open = 0;
  qint64 changes = -1;
  qint64 version = -1;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(db::Connection& c) {
  return {c.openSerial(), c.scalar(QStringLiteral("SELECT total_changes()")).toLongLong(),
          c.scalar(QStringLiteral("PRAGMA data_version")).toLongLong()};
}

// The line turnover kept after the last day save.
struct KeptTurnover {
  FileState state;
  QString cid;
  Money lines;
};
std::optional<KeptTurnover>& Kept() {
  static std::optional<KeptTurnover> kept;
  return kept;
}

}  // namespace

DaySaveCheck::DaySaveCheck(db::Connection& c, QString cid, QString dencode)
    : c_(c), cid_(std::move(cid)), dencode_(std::move(dencode)) {
  std::optional<KeptTurnover>& kept = Kept();
  if (!kept || kept->cid != cid_ || !(kept->state == StateOf(c_))) return;
  const std::optional<Money> own = LineTurnover(c_, QStringLiteral("CID = ? AND DENCODE = ?"), {cid_, dencode_});
  if (own) othersLines_ = kept->lines - *own;
}

std::optional<QString> DaySaveCheck::check(const QString& day) {
  const Money amount = Money::amountLimit(), total = Money::totalLimit();
  if (Outside(c_, QStringLiteral("T_SIWAKE"), QStringLiteral("CID = ? AND DENDAY >= ?"), {cid_, day}, total))
    return OutOfRangeText(QStringLiteral("现金余额"), total);
  if (Outside(c_, QStringLiteral("T_DAY_TORAN"), QStringLiteral("CID = ? AND DATEYM = ?"), {cid_, day.left(7)}, amount))
    return OutOfRangeText(QStringLiteral("日记账的金额"), amount);
  if (othersLines_) {
    const std::optional<Money> own = LineTurnover(c_, QStringLiteral("CID = ? AND DENCODE = ?"), {cid_, dencode_});
    if (own) lines_ = *othersLines_ + *own;
  } else {
    lines_ = LineTurnover(c_, QStringLiteral("CID = ?"), {cid_});
  }
  const std::optional<Money> opening = OpeningTurnover(c_, cid_);
  if (!lines_ || !opening || !(*lines_ + *opening).withinTotalRange()) {
    lines_.reset();
    return TurnoverText();
  }
  return std::nullopt;
}

void DaySaveCheck::kept() {
  if (lines_) Kept() = KeptTurnover{StateOf(c_), cid_, *lines_};
  else Kept().reset();
}

bool HoldsSingleAmounts(const QString& table) {
  return table == u"T_SI_MEISAI" || table == u"T_DAY_TORAN" || table == u"T_KANJO" || table == u"T_KISYUZAN" ||
         table == u"T_HOJOKAMOKU";
}

QString OutOfRangeText(const QString& what, Money limit) {
  return QStringLiteral("%1超出金额范围（±%2）。").arg(what, limit.format(4, true));
}

std::optional<QString> CheckSetAmounts(db::Connection& c, const QString& cid) {
  const QString ofSet = QStringLiteral("CID = ?"), all = QStringLiteral("1 = 1");
  const QVariantList set = {cid};
  const Money amount = Money::amountLimit(), total = Money::totalLimit();
  const struct {
    const char* table;
    bool ofSet;
    Money limit;
    QString what;
  } columns[] = {{"T_SI_MEISAI", true, amount, QStringLiteral("分录的金额")},
                 {"T_DAY_TORAN", true, amount, QStringLiteral("日记账的金额")},
                 {"T_KANJO", false, amount, QStringLiteral("科目的期初余额")},
                 {"T_KISYUZAN", true, amount, QStringLiteral("科目的期初余额")},
                 {"T_HOJOKAMOKU", true, amount, QStringLiteral("辅助科目的期初余额")},
                 {"T_SIWAKE", true, total, QStringLiteral("现金余额")}};
  for (const auto& col : columns)
    if (Outside(c, QString::fromLatin1(col.table), col.ofSet ? ofSet : all, col.ofSet ? set : QVariantList{}, col.limit))
      return OutOfRangeText(col.what, col.limit);

  // Each sum is checked on its own before they are added up: the rows are
  // within the amount range by the checks above, but there may be many.
  const std::optional<Money> lines = LineTurnover(c, ofSet, set), opening = OpeningTurnover(c, cid);
  if (!lines || !opening || !(*lines + *opening).withinTotalRange()) return TurnoverText();
  return std::nullopt;
}

void RequireSetAmounts(db::Connection& c, const QString& cid) {
  if (auto outside = CheckSetAmounts(c, cid)) throw Failure(kOwnError, *outside);
}

}  // namespace quilbo::ledger
