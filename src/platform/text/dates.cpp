/*
 * Converts between QDate values and slash-separated date and month texts, and does month
 * arithmetic on 'yyyy/mm' keys by turning them into one running count of months. FromText and
 * SplitMonth check the exact shape of the text, character by character, before any number is read.
 * QDate itself then rejects impossible days such as 2023/02/29. An invalid date gives the empty
 * text, a malformed text gives nullopt, and a malformed month key gives the empty text or 0.
 */
#include "platform/text/dates.h"

#include <QRegularExpression>

namespace quilbo::dates {

QString ToText(const QDate& d) {
  if (!d.isValid()) return {};
  return QStringLiteral("%1/%2/%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Only ASCII 0 to 9 pass, so full-width or other Unicode digits are refused; an empty view also
// gives false.
static bool AllDigits(QStringView s) {
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return !s.isEmpty();
}

std::optional<QDate> FromText(QStringView t) {
  if (t.size() != 10 || t[4] != u'/' || t[7] != u'/') return std::nullopt;
  QStringView y = t.mid(0, 4), m = t.mid(5, 2), d = t.mid(8, 2);
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return std::nullopt;
  QDate date(y.toInt(), m.toInt(), d.toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

QString MonthOf(const QDate& d) {
  if (!d.isValid()) return {};
  return QStringLiteral("%1/%2").arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'));
}

QDate AddMonths(const QDate& d, int months) {
  // QDate::addMonths already clamps to the month's last day.
  return d.addMonths(months);
}

QDate AddYears(const QDate& d, int years) { return d.addYears(years); }

static std::optional<std::pair<int, int>> SplitMonth(const QString& month) {
  if (month.size() != 7 || month[4] != u'/') return std::nullopt;
  QStringView y = QStringView(month).mid(0, 4), m = QStringView(month).mid(5, 2);
  if (!AllDigits(y) || !AllDigits(m)) return std::nullopt;
  int mm = m.toInt();
  if (mm < 1 || mm > 12) return std::nullopt;
  return std::pair{y.toInt(), mm};
}

QString AddMonthsToMonth(const QString& month, int months) {
  auto p = SplitMonth(month);
  if (!p) return {};
  // Months become one count from year 0: 2024/11 plus 3 is 2024*12 + 10 + 3 = 24301, which divides
  // back into year 2025 and month 24301 % 12 + 1 = 2.
  int index = p->first * 12 + (p->second - 1) + months;
  return QStringLiteral("%1/%2").arg(index / 12, 4, 10, QLatin1Char('0')).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
}

int MonthSpan(const QString& from, const QString& to) {
  auto a = SplitMonth(from), b = SplitMonth(to);
  if (!a || !b) return 0;
  // The +1 makes the count inclusive: 2024/04 to 2025/03 is (24300 + 3) - (24288 + 4) + 1 = 12.
  int n = (b->first * 12 + b->second) - (a->first * 12 + a->second) + 1;
  return n > 0 ? n : 0;
}

QString MonthLabel(const QString& month) {
  auto p = SplitMonth(month);
  if (!p) return {};
  return QStringLiteral("%1年%2月").arg(p->first, 4, 10, QLatin1Char('0')).arg(p->second);
}

std::optional<QString> MonthFromLabel(const QString& label) {
  static const QRegularExpression re(QStringLiteral("^(\\d{4})年(\\d{1,2})月$"));
  auto m = re.match(label);
  if (!m.hasMatch()) return std::nullopt;
  int month = m.captured(2).toInt();
  // The pattern lets through a month of 0 or 13, so the range is checked here; 2024年4月 gives
  // 2024/04.
  if (month < 1 || month > 12) return std::nullopt;
  return QStringLiteral("%1/%2").arg(m.captured(1)).arg(month, 2, 10, QLatin1Char('0'));
}

// Only the first four characters are kept, so the date 2024/04/01 and the month 2024/04 both give
// 2024/00.
QString OpeningMonth(const QString& startDateOrMonth) { return startDateOrMonth.left(4) + QStringLiteral("/00"); }

QString PrintedDate(const QDate& d) {
  if (!d.isValid()) return {};
  return QStringLiteral("%1年%2月%3日")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace quilbo::dates
