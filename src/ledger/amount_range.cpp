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

// SUM(ABS(column)) of the rows; SQLite refuses a sum beyond 64 bits with an
// error, which counts as beyond every range.
std::optional<Money> AbsoluteSum(db::Connection& c, const QString& table, const QString& column, const QString& where,
                                 const QVariantList& params) {
  try {
    return Money::fromRaw(
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(ABS(%1)), 0) FROM \"%2\" WHERE %3").arg(column, table, where), params)
            .toLongLong());
  } catch (const db::DbError& e) {
    if (e.text().contains(QStringLiteral("integer overflow"))) return std::nullopt;
    throw;
  }
}

}  // namespace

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

  // Each part is at most the sum of the column's rows: adding them up with
  // checked arithmetic cannot wrap (each part's rows are within the amount
  // range by the checks above, but there may be many of them).
  const struct {
    const char* table;
    const char* column;
    bool ofSet;
  } parts[] = {{"T_SI_MEISAI", "KRKIN", true},
               {"T_SI_MEISAI", "KSKIN", true},
               {"T_KANJO", "KISYUZAN", false},
               {"T_HOJOKAMOKU", "KISYUZAN", true}};
  Money turnover;
  for (const auto& p : parts) {
    const std::optional<Money> sum = AbsoluteSum(c, QString::fromLatin1(p.table), QString::fromLatin1(p.column),
                                                 p.ofSet ? ofSet : all, p.ofSet ? set : QVariantList{});
    if (sum && sum->withinTotalRange()) turnover += *sum;
    if (!sum || !sum->withinTotalRange() || !turnover.withinTotalRange())
      return OutOfRangeText(QStringLiteral("本账套的分录金额与期初余额的合计"), total);
  }
  return std::nullopt;
}

void RequireSetAmounts(db::Connection& c, const QString& cid) {
  if (auto outside = CheckSetAmounts(c, cid)) throw db::DbError(-1, *outside);
}

}  // namespace quilbo::ledger
