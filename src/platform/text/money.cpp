/*
 * Implements Money's checked arithmetic and its text forms, on a value that is a 64-bit count of
 * ten-thousandths. Parsing gathers the mantissa digits and a decimal shift, then scales or divides
 * them in 128-bit integers. Rounding, rate multiplication and formatting pass through
 * DivideHalfEven, so they round half to even. A result beyond 64 bits throws MoneyOverflow rather
 * than wrapping.
 */
#include "platform/text/money.h"

#include <cstdlib>

namespace quilbo {

std::int64_t DivideHalfEven(__int128 n, __int128 d) {
  // Moving the sign to the numerator keeps the divisor positive, which the floor correction and
  // the half comparison below rely on.
  if (d < 0) { n = -n; d = -d; }
  __int128 q = n / d;
  __int128 r = n % d;
  // C++ division truncates toward zero, so a negative remainder is moved up: -5/2 gives q=-2,
  // r=-1, corrected to q=-3, r=1; twice r then equals d and q is odd, so the result is -2.
  if (r < 0) { r += d; q -= 1; }  // floor division
  __int128 twice = r * 2;
  if (twice > d || (twice == d && (q % 2 != 0))) q += 1;
  if (q > static_cast<__int128>(INT64_MAX) || q < static_cast<__int128>(INT64_MIN)) throw MoneyOverflow();
  return static_cast<std::int64_t>(q);
}

std::optional<Money> Money::parse(QStringView text) {
  QStringView s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool negative = false;
  if (s[i] == u'+' || s[i] == u'-') {
    negative = s[i] == u'-';
    ++i;
  }
  // Digits of the mantissa, with the position of the decimal point.
  QString digits;
  int fractionDigits = 0;
  bool seenPoint = false, seenDigit = false;
  for (; i < s.size(); ++i) {
    QChar c = s[i];
    if (c >= u'0' && c <= u'9') {
      digits.append(c);
      seenDigit = true;
      if (seenPoint) ++fractionDigits;
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
    } else if (c == u',' && !seenPoint && seenDigit) {
      continue;  // thousands separator
    } else {
      break;
    }
  }
  if (!seenDigit) return std::nullopt;
  int exponent = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) { expNeg = s[i] == u'-'; ++i; }
    qsizetype start = i;
    int e = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
      e = e * 10 + (s[i].unicode() - u'0');
      // Capping the exponent at 400 keeps e from overflowing an int; a larger exponent, positive
      // or negative, gives nullopt.
      if (e > 400) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    exponent = expNeg ? -e : e;
  }
  if (i != s.size()) return std::nullopt;

  // value = digits * 10^(exponent - fractionDigits); we want value * 10^4.
  int shift = exponent - fractionDigits + 4;
  // Strip leading zeros to keep the integer small.
  qsizetype firstNonZero = 0;
  while (firstNonZero < digits.size() - 1 && digits[firstNonZero] == u'0') ++firstNonZero;
  digits = digits.mid(firstNonZero);
  if (digits == u"0") return fromRaw(0);
  // digits.size() + shift is the number of integer digits of the raw value, and above 19 it cannot
  // fit an int64. For 1.5E+07 the digits are 15 and shift is 7 - 1 + 4 = 10, which gives 12 digits
  // and raw 150,000,000,000,000.
  if (digits.size() + shift > 19) return std::nullopt;  // beyond 64 bits
  __int128 mant = 0;
  // Digits that fall below the fourth decimal only matter for rounding; keep
  // at most 38 significant digits, then fold the rest into a sticky flag.
  bool sticky = false;
  int used = 0;
  for (QChar c : digits) {
    // Only the first 36 digits enter mant. Each later digit raises shift by one, so the value
    // keeps its magnitude, and a non-zero later digit marks the dropped part as above zero.
    if (used < 36) {
      mant = mant * 10 + (c.unicode() - u'0');
      ++used;
    } else {
      if (c != u'0') sticky = true;
      ++shift;
    }
  }
  __int128 result;
  if (shift >= 0) {
    result = mant;
    for (int k = 0; k < shift; ++k) result *= 10;
  } else {
    int down = -shift;
    // With a shift below -36, even the largest 36-digit mantissa is under a tenth of a
    // ten-thousandth, so the result is zero.
    if (down > 36) {
      result = 0;  // far below a ten-thousandth
    } else {
      __int128 d = 1;
      for (int k = 0; k < down; ++k) d *= 10;
      // Example: 99.9999976158142 has 15 digits and shift 4 - 13 = -9. mant / 10^9 gives q =
      // 999999 and r = 976158142; twice r exceeds d, so q becomes 1000000, stored as 100.0000.
      __int128 q = mant / d, r = mant % d;
      __int128 twice = r * 2;
      // Exactly half only when no dropped digit was set: then ties go to even.
      if (twice > d || (twice == d && (sticky || q % 2 != 0))) ++q;
      result = q;
    }
  }
  if (result > static_cast<__int128>(INT64_MAX)) return std::nullopt;
  std::int64_t v = static_cast<std::int64_t>(result);
  // The sign is applied last, so a negative zero such as -0.00001 ends as raw 0.
  return fromRaw(negative ? -v : v);
}

Money Money::rounded(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  std::int64_t unit = 1;
  for (int k = decimals; k < 4; ++k) unit *= 10;
  std::int64_t r = 0;
  // With 2 decimals, raw 12345 (1.2345) divided by unit 100 gives 123, since the remainder 45 is
  // under half; times 100 that is 12300, or 1.23. Multiplying back can overflow only for values
  // near the 64-bit ends.
  if (__builtin_mul_overflow(DivideHalfEven(raw_, unit), unit, &r)) throw MoneyOverflow();
  return fromRaw(r);
}

Money Money::multipliedBy(Money rate) const {
  // The product of two raws carries eight decimals, so it is formed in 128 bits and divided by
  // kScale once: 100 (raw 1000000) times rate 1.5 (raw 15000) is 15,000,000,000 / 10000 =
  // 1,500,000, that is 150.
  __int128 product = static_cast<__int128>(raw_) * rate.raw_;
  return fromRaw(DivideHalfEven(product, kScale));
}

QString Money::format(int decimals, bool thousands) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  Money r = rounded(decimals);
  std::int64_t v = r.raw_;
  bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic, so that even the most negative raw value has
  // one.
  unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  unsigned long long whole = a / kScale, frac = a % kScale;
  QString w = QString::number(whole);
  if (thousands) {
    // Commas go in from the right, every three digits: 1234567 gets one at position 4 and then at
    // 1, giving 1,234,567.
    for (qsizetype pos = w.size() - 3; pos > 0; pos -= 3) w.insert(pos, u',');
  }
  QString out = negative && a != 0 ? QStringLiteral("-") + w : w;
  if (decimals > 0) {
    // frac is the four-digit fraction, zero-padded and cut to the wanted decimals: frac 5000 with
    // 2 decimals shows 50. Rounding above has already zeroed the digits that are cut.
    QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0')).left(decimals);
    out += u'.' + f;
  }
  return out;
}

QString Money::toPlainString() const {
  QString s = format(4, false);
  // Trailing zeros are stripped only after a decimal point, so 1500.0000 becomes 1500. and then
  // 1500, never 15.
  if (s.contains(u'.')) {
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
  }
  return s;
}

}  // namespace quilbo
