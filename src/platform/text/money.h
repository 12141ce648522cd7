#pragma once
// Exact fixed-point amounts: a 64-bit count of ten-thousandths, the same
// representation the stored amount columns use. Nothing on the way from an
// input text to a stored amount goes through floating point.
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace quilbo {

// A sum, difference, product or rounding whose result a 64-bit count of
// ten-thousandths cannot hold. Money arithmetic throws it instead of
// wrapping round: an overflow is an error, never a value.
class MoneyOverflow : public std::overflow_error {
 public:
  MoneyOverflow() : std::overflow_error("money overflow") {}
};

class Money {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money fromRaw(std::int64_t tenThousandths) { Money m; m.raw_ = tenThousandths; return m; }
  static constexpr Money fromUnits(std::int64_t units) {
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(units, kScale, &raw)) throw MoneyOverflow();
    return fromRaw(raw);
  }

  // The ranges the books keep, the one statement of them:
  // - a single amount (an amount cell, a journal line, a day's amount of an
  //   account, an opening balance) lies within +-999,999,999,999.9999;
  // - a balance or a total (the running cash balance, a day's totals, the
  //   monthly and cumulative totals of an account or of its parent) within
  //   +-99,999,999,999,999.9999, a hundred times more.
  // Both lie far inside the 64-bit range (+-922,337,203,685,477.5807), so
  // that adding two values of either range never comes near wrapping round.
  static constexpr Money amountLimit() { return fromRaw(9'999'999'999'999'999LL); }
  static constexpr Money totalLimit() { return fromRaw(999'999'999'999'999'999LL); }
  // The same limits cut (never rounded) to fewer decimals (0..4): the
  // largest value a box or cell showing that many decimals takes, so
  // amountLimit(2) is 999,999,999,999.99 and amountLimit(0) 999,999,999,999.
  static constexpr Money amountLimit(int decimals) { return cutTo(amountLimit(), decimals); }
  static constexpr Money totalLimit(int decimals) { return cutTo(totalLimit(), decimals); }
  constexpr bool withinAmountRange() const { return raw_ >= -amountLimit().raw_ && raw_ <= amountLimit().raw_; }
  constexpr bool withinTotalRange() const { return raw_ >= -totalLimit().raw_ && raw_ <= totalLimit().raw_; }

  // Parses the number texts the system meets: "1500", "-12.25", "1,234.5",
  // "+3", ".5", "1.5E+07", "99.9999976158142". More than four decimals are
  // rounded half to even. Blanks around the text are ignored. Anything else
  // (letters, two signs, an empty text) gives nullopt.
  static std::optional<Money> parse(QStringView text);

  constexpr std::int64_t raw() const { return raw_; }
  constexpr bool isZero() const { return raw_ == 0; }
  constexpr bool isNegative() const { return raw_ < 0; }

  // Plain decimal without trailing zeros: "0", "1500", "1234.5", "-12.25".
  QString toPlainString() const;
  // Fixed number of decimals (0..4), rounded half to even, optionally with
  // thousands separators: format(2, true) of 1234.5 is "1,234.50".
  QString format(int decimals, bool thousands) const;

  // Rounds to the given number of decimals (0..4), half to even.
  Money rounded(int decimals) const;
  // Amount times a rate (both fixed point), rounded half to even to 4 decimals.
  Money multipliedBy(Money rate) const;

  // Checked: a result beyond 64 bits throws MoneyOverflow.
  constexpr Money operator-() const { return Money() - *this; }
  constexpr Money operator+(Money o) const {
    std::int64_t r = 0;
    if (__builtin_add_overflow(raw_, o.raw_, &r)) throw MoneyOverflow();
    return fromRaw(r);
  }
  constexpr Money operator-(Money o) const {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(raw_, o.raw_, &r)) throw MoneyOverflow();
    return fromRaw(r);
  }
  constexpr Money& operator+=(Money o) { return *this = *this + o; }
  constexpr Money& operator-=(Money o) { return *this = *this - o; }
  constexpr auto operator<=>(const Money&) const = default;

 private:
  static constexpr Money cutTo(Money m, int decimals) {
    std::int64_t step = 1;
    for (int d = decimals; d < 4; ++d) step *= 10;
    return fromRaw(m.raw_ / step * step);
  }

  std::int64_t raw_ = 0;
};

// Exchange rates are 4-decimal fixed point as well.
using Rate = Money;

// Rounds numerator/denominator to the nearest integer, ties to even; a
// result beyond 64 bits throws MoneyOverflow.
std::int64_t DivideHalfEven(__int128 numerator, __int128 denominator);

}  // namespace quilbo
