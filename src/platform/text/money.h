#pragma once
// Exact fixed-point amounts: a 64-bit count of ten-thousandths, the same
// representation the stored amount columns use. Nothing on the way from an
// input text to a stored amount goes through floating point.
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace quilbo {

class Money {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money fromRaw(std::int64_t tenThousandths) { Money m; m.raw_ = tenThousandths; return m; }
  static constexpr Money fromUnits(std::int64_t units) { return fromRaw(units * kScale); }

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

  constexpr Money operator-() const { return fromRaw(-raw_); }
  constexpr Money operator+(Money o) const { return fromRaw(raw_ + o.raw_); }
  constexpr Money operator-(Money o) const { return fromRaw(raw_ - o.raw_); }
  constexpr Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
  constexpr Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
  constexpr auto operator<=>(const Money&) const = default;

 private:
  std::int64_t raw_ = 0;
};

// Exchange rates are 4-decimal fixed point as well.
using Rate = Money;

// Rounds numerator/denominator to the nearest integer, ties to even.
std::int64_t DivideHalfEven(__int128 numerator, __int128 denominator);

}  // namespace quilbo
