#include "ledger/month_closing.h"

#include "ledger/books_record.h"
#include "ledger/row_writers.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"

namespace quilbo::ledger {


namespace {

// The most month keys a fiscal year can touch: twelve months that start on
// a day other than the first spread over thirteen calendar months.
constexpr int kMaxFiscalMonths = 13;

const QString kNothingToDo = QStringLiteral("没有处理");

QString Today() { return dates::ToText(Clock::today()); }

// The set's id as given; refuses anything that is not a set id, so that no
// statement of month closing can reach the password rows.
const QString& RequireSetId(const QString& cid) {
  if (!IsSetId(cid)) throw Failure(5, QStringLiteral("无效的过程调用或参数（%1）").arg(cid));
  return cid;
}

bool IsMonth(const QString& ym) { return dates::MonthSpan(ym, ym) == 1; }

}  // namespace

bool IsSetId(const QString& cid) {
  return cid.size() == 2 && cid[0] >= u'0' && cid[0] <= u'9' && cid[1] >= u'0' && cid[1] <= u'9';
}

QStringList FiscalMonths(const QString& startYM, const QString& endYM) {
  QStringList months;
  if (!IsMonth(startYM)) return months;
  QString ym = startYM;
  do {
    months << ym;
    ym = dates::AddMonthsToMonth(ym, 1);
  } while (months.size() < kMaxFiscalMonths && ym <= endYM);
  return months;
}

Result UpdateTukiSimebi(const QString& cid, const QString& kind, const QString& flag, const QString& fromYM,
                        const QString& toYM) {
  try {
    const QString column = kind == u"Kanjo" ? QStringLiteral("SYORIFLG") : QStringLiteral("SYORIFLGH");
    db::DbConnection().exec(
        QStringLiteral("UPDATE T_TUKISIME SET %1 = ?, SYORIDAY = ? WHERE CID = ? AND DATEYM BETWEEN ? AND ?")
            .arg(column),
        {flag, Today(), cid, fromYM, toYM});
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("UpdateTukiSimebi"));
  }
}

Result SetTukisimeData(const QString& cid, const QString& startYM, const QString& endYM) {
  try {
    RequireSetId(cid);
    const QStringList months = FiscalMonths(startYM, endYM);
    if (months.isEmpty()) throw Failure(5, QStringLiteral("无效的过程调用或参数（%1）").arg(startYM));
    const QString openYM = dates::OpeningMonth(startYM);
    db::Connection& c = db::DbConnection();
    c.exec(QStringLiteral("DELETE FROM T_TUKISIME WHERE CID = ?"), {cid});
    c.exec(QStringLiteral("DELETE FROM T_TUKISIMECHECK WHERE CID = ?"), {cid});
    c.exec(QStringLiteral("INSERT INTO T_TUKISIMECHECK (CID, DATEYM) VALUES (?, ?)"), {cid, openYM});
    const QString today = Today();
    // A month that could not be written leaves the list incomplete: report
    // it, so the caller rolls back instead of committing a year with holes.
    if (Result r = WriteTukisimeTable(RowValues({cid, openYM, "0", "0", today}), QStringLiteral("T_TUKISIME")); !r)
      return r;
    for (const QString& ym : months)
      if (Result r = WriteTukisimeTable(RowValues({cid, ym, "0", "0", today}), QStringLiteral("T_TUKISIME")); !r)
        return r;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("SetTukisimeData"));
  }
}

Result msum_check_tukisime(const QString& cid, const QString& /*fromYM*/, const QString& toYM, QStringList& months,
                           int& due, SubAccountTotals subAccounts) {
  auto fill = [&months](const QStringList& list) {
    months = QStringList();
    const int size = std::max(14, static_cast<int>(list.size()) + 2);
    for (int i = 0; i < size; ++i) months << QString();
    for (int i = 0; i < list.size(); ++i) months[i + 1] = list[i];
  };
  try {
    db::Connection& c = db::DbConnection();
    auto monthsWhere = [&](const QString& condition) {
      QStringList list;
      db::Reader r = c.read(
          QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND DATEYM <= ?%1 ORDER BY DATEYM").arg(condition),
          {cid, toYM});
      while (r.next()) list << r.text(0);
      return list;
    };
    const QStringList stale = monthsWhere(QStringLiteral(" AND SYORIFLG = '0'"));
    if (!stale.isEmpty()) {
      fill(stale);
      due = 1;
      return Result();
    }
    const bool sameMonth =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIMECHECK WHERE CID = ? AND DATEYM = ?"), {cid, toYM})
            .toLongLong() > 0;
    if (!sameMonth) {
      fill(monthsWhere(QString()));
      due = 1;
      return Result();
    }
    fill({});
    if (subAccounts == SubAccountTotals::Complete &&
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = ? AND DATEYM <= ? AND SYORIFLGH = '0'"),
                 {cid, toYM})
                .toLongLong() > 0)
      months[1] = kNothingToDo;
    due = 0;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("msum_check_tukisime"));
  }
}

Result SetDayInputData(const QString& cid, const QString& startYM, const QString& endYM) {
  try {
    RequireSetId(cid);
    const QStringList months = FiscalMonths(startYM, endYM);
    if (months.isEmpty()) throw Failure(5, QStringLiteral("无效的过程调用或参数（%1）").arg(startYM));
    db::Connection& c = db::DbConnection();
    QStringList stored;
    {
      db::Reader r = c.read(QStringLiteral("SELECT INYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {cid});
      while (r.next()) stored << text::TrimBlanks(r.text(0));
    }
    // The list already belongs to this fiscal year when it starts and ends
    // where the year does and has a row for every month.
    if (!stored.isEmpty() && stored.front() == months.front() && stored.back() == months.back() &&
        stored.size() == months.size())
      return Result();
    c.exec(QStringLiteral("DELETE FROM T_DAY_INPUT WHERE CID = ?"), {cid});
    for (const QString& ym : months)
      if (Result r = WriteDayInputTable(RowValues({cid, ym, dates::MonthLabel(ym)}), QStringLiteral("T_DAY_INPUT"));
          !r)
        return r;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("SetDayInputData"));
  }
}

Result ResetCompanyData(const QString& cid) {
  QString kisyu, kimatu;
  try {
    db::Connection& c = db::DbConnection();
    // The ledger print lines carry no set id: lines another set built must
    // not reach the ledger-line list, which would open this set's voucher of
    // the same number.
    const BooksRecordCopy previous = ReadBooksRecordCopy();
    if (previous.found && previous.cid != cid) {
      c.exec(QStringLiteral("DELETE FROM T_SKANMT_OUT"));
      c.exec(QStringLiteral("DELETE FROM T_SKANSUBMT_OUT"));
    }
    RefreshBooksRecordCopy(cid);
    const BooksRecordCopy copy = ReadBooksRecordCopy();
    if (!copy.found) return Result();
    kisyu = copy.kisyu;
    kimatu = copy.kimatu;
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("ResetCompanyData"));
  }
  // The run's period label follows the copy once the caller's change of the
  // books has committed (BooksChange): a rollback then leaves nothing to put
  // back.
  if (Result r = SetDayInputData(cid, kisyu.left(7), kimatu.left(7)); !r) return r;
  return SetTukisimeData(cid, kisyu.left(7), kimatu.left(7));
}

}  // namespace quilbo::ledger
