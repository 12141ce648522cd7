/*
 * Implements the text clean-up applied before values are stored: trimming ASCII blanks, reading a
 * leading number, and turning loosely typed dates into 'yyyy/mm/dd'. NormalizeDateText takes year,
 * month and day either from digit groups or from the bare run of digits. Assemble then clamps the
 * month with NormalizeMonth and the day with NormalizeDay, which asks LastDay for the month's
 * length. All number reading goes through LeadingNumber, so stray characters after a part's number
 * are ignored.
 */
#include "platform/text/text_routines.h"

#include <QStringList>
#include <cmath>

namespace quilbo::text {

QVariant NullToZero(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QVariant(0);
  if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) return QVariant(0);
  return value;
}

double LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  QString number;
  // Only a sign directly after the blanks counts; a second point ends the number, so '1.2.3' reads
  // as 1.2.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) number.append(text[i++]);
  bool point = false, digit = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      number.append(c);
      digit = true;
    } else if (c == u'.' && !point) {
      number.append(c);
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  return number.toDouble();
}

// 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is.
bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

namespace {

// Round half away from zero, as the number format "0#" does.
long long RoundedNumber(double v) { return std::llround(v); }

QString TwoDigits(long long n) {
  // A negative number is padded after its sign, so -5 gives -05; three or more digits are left as
  // they are.
  if (n < 0) return QStringLiteral("-") + TwoDigits(-n);
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

int LastDay(const QString& year, const QString& month) {
  const double m = LeadingNumber(month);
  // The month is compared as a number, so '04' and '4' match alike; any other value, including 0
  // or 13, falls through to 30 days.
  if (m == 1 || m == 3 || m == 5 || m == 7 || m == 8 || m == 10 || m == 12) return 31;
  if (m == 2) return IsLeapYear(static_cast<int>(RoundedNumber(LeadingNumber(year)))) ? 29 : 28;
  return 30;
}

QString Digits(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') out.append(c);
  return out;
}

// Runs of digits in order of appearance.
QStringList DigitGroups(const QString& text) {
  QStringList groups;
  QString current;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      current.append(c);
    } else if (!current.isEmpty()) {
      groups << current;
      current.clear();
    }
  }
  if (!current.isEmpty()) groups << current;
  return groups;
}

QString ExpandYear(const QString& twoDigits, int currentYear) {
  // Two digits up to 70 take the century of currentYear: '24' with 2025 gives 2024, while '85'
  // gives 1985.
  if (twoDigits.toInt() <= 70) return QString::number(currentYear / 100).rightJustified(2, u'0') + twoDigits;
  return QStringLiteral("19") + twoDigits;
}

QString Assemble(const QString& year, const QString& month, const QString& day) {
  const QString m = NormalizeMonth(month);
  // day is a copy because NormalizeDay writes the clamped text back into its argument.
  QString d = day;
  return year + u'/' + m + u'/' + NormalizeDay(year, m, d);
}

}  // namespace

QString NormalizeMonth(const QString& month) {
  if (TrimBlanks(month).isEmpty()) return {};
  const double n = LeadingNumber(month);
  // The bounds are checked on the unrounded number, so 0.6 becomes 01 and 12.4 becomes 12, while
  // 7.6 rounds to 08.
  if (n < 1) return QStringLiteral("01");
  if (n > 12) return QStringLiteral("12");
  return TwoDigits(RoundedNumber(n));
}

QString NormalizeDay(const QString& year, const QString& month, QString& day) {
  if (LeadingNumber(day) < 1) {
    day = QStringLiteral("01");
  } else {
    const int last = LastDay(year, month);
    // day is overwritten only when it is clamped, and the return value then rounds it: 31 in month
    // 04 becomes 30, and 15.5 becomes 16.
    if (LeadingNumber(day) > last) day = QString::number(last);
  }
  return TwoDigits(RoundedNumber(LeadingNumber(day)));
}

QString NormalizeDateText(const QString& text, int currentYear) {
  // A date typed or stored with separators is read by its parts, so that
  // "2024/4/5" is the fifth of April and not year 20, month 24.
  const QStringList groups = DigitGroups(text);
  if (groups.size() >= 3) {
    const QString& y = groups[0];
    const QString& m = groups[1];
    const QString& d = groups[2];
    // Groups that fail these size tests, such as a five-digit first group or a three-digit month,
    // fall through to reading the bare digits below.
    if ((y.size() == 2 || y.size() == 4) && m.size() <= 2 && d.size() <= 2) {
      const QString year = y.size() == 2 ? ExpandYear(y, currentYear) : y;
      return Assemble(year, m, d);
    }
  }
  const QString digits = Digits(text);
  if (digits.size() < 5) return {};
  // With currentYear 2025, '240405' gives 2024/04/05, and the five digits '24045' give day '5',
  // which is also 2024/04/05.
  if (digits.size() <= 6) {
    return Assemble(ExpandYear(digits.left(2), currentYear), digits.mid(2, 2), digits.mid(4, 2));
  }
  return Assemble(digits.left(4), digits.mid(4, 2), digits.mid(6, 2));
}

QString NormalizeDateText(const QString& text) { return NormalizeDateText(text, QDate::currentDate().year()); }

QString SplitAtFirstSpace(const QString& text, QString& rest) {
  const QString s = TrimBlanks(text);
  rest.clear();
  // Only character 32 splits: '101 Cash  Box' gives '101', with rest 'Cash  Box'.
  const qsizetype blank = s.indexOf(u' ');
  if (blank < 0) return s;
  rest = s.mid(blank + 1);
  return s.left(blank);
}

QString TrimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == u' ') ++start;
  while (end > start && text[end - 1] == u' ') --end;
  return text.mid(start, end - start);
}

}  // namespace quilbo::text
