#pragma once
// Date and month texts as the stored tables keep them: dates 'yyyy/mm/dd',
// months 'yyyy/mm', month labels 'yyyy年m月'. All of them compare as text.
#include <QDate>
#include <QString>
#include <optional>

namespace quilbo::dates {

// 'yyyy/mm/dd' for a valid date, empty text for an invalid one.
QString ToText(const QDate& d);
// Reads exactly 'yyyy/mm/dd' (zero-padded); nullopt otherwise.
std::optional<QDate> FromText(QStringView text);

// 'yyyy/mm' of a date.
QString MonthOf(const QDate& d);

// Adds months, clamping the day to the target month's last day
// (2024/01/31 + 1 month = 2024/02/29).
QDate AddMonths(const QDate& d, int months);
QDate AddYears(const QDate& d, int years);
// Adds months to a 'yyyy/mm' month key.
QString AddMonthsToMonth(const QString& month, int months);
// Number of months from 'from' to 'to' inclusive ('2024/04'..'2025/03' is 12);
// 0 when either is malformed or to < from.
int MonthSpan(const QString& from, const QString& to);

// 'yyyy/mm' -> 'yyyy年m月' (month without a leading zero).
QString MonthLabel(const QString& month);
// 'yyyy年m月' -> 'yyyy/mm'; nullopt when the text is not such a label.
std::optional<QString> MonthFromLabel(const QString& label);

// The opening pseudo-month of a fiscal year: start year followed by "/00".
QString OpeningMonth(const QString& startDateOrMonth);

// 'yyyy年mm月dd日' as printed on the books record.
QString PrintedDate(const QDate& d);

}  // namespace quilbo::dates
