#pragma once
// Small text routines shared by the screens and the row writers: empty-to-0,
// date, month and day normalisation, the leap-year rule and splitting a code
// from its name. None touches the database or the run state.
#include <QDate>
#include <QString>
#include <QVariant>

namespace quilbo::text {

// Null, an invalid value or the empty text give the integer 0; anything else
// (a text of blanks, "abc", 0, "0") comes back unchanged in type and content.
QVariant NullToZero(const QVariant& value);

// The leading decimal number a text starts with, read as far as it goes:
// leading blanks skipped, an optional sign, digits and one decimal point;
// no number gives 0 ("12abc" is 12, "-3" is -3, "7.6" is 7.6).
double LeadingNumber(const QString& text);

// Gregorian rule; year 0 counts as a leap year.
bool IsLeapYear(int year);

// Empty (after trimming blanks) stays empty; a number below 1 gives "01",
// above 12 "12"; otherwise the rounded number with two digits ("7" -> "07").
QString NormalizeMonth(const QString& month);

// Clamps day to 1 and to the last day of the month (by the numbers of year
// and month; a month other than 1..12 counts 30 days) and returns it with
// two digits. day keeps the clamped text ("01", "28", "29", "30", "31") when
// it was clamped, as its callers expect.
QString NormalizeDay(const QString& year, const QString& month, QString& day);

// A date text 'yyyy/mm/dd' or the empty text.
//  - A text whose first three digit groups are separated by other characters
//    and read as year (2 or 4 digits), month and day (1 or 2 digits each) is
//    taken by its parts: "2024/4/5" and "2024年4月5日" give "2024/04/05",
//    "2024/04/15 00:00:00" gives "2024/04/15".
//  - Otherwise only its digits count: fewer than five give the empty text;
//    five or six are yymmdd, seven or more yyyymmdd (digits after the eighth
//    ignored).
// A two-digit year up to 70 takes the century of currentYear, one above 70
// the 1900s. Month and day are clamped.
QString NormalizeDateText(const QString& text, int currentYear);
// As above with the century of today's date.
QString NormalizeDateText(const QString& text);

// The text, trimmed of blanks, up to its first blank (character 32 only);
// rest receives what follows that blank, untrimmed, or the empty text.
QString SplitAtFirstSpace(const QString& text, QString& rest);

// Removes leading and trailing ASCII blanks only; the full-width space
// U+3000 and other white space stay.
QString TrimBlanks(const QString& text);

}  // namespace quilbo::text
