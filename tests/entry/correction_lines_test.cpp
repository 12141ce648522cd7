// The correction list's logic: a ledger line's voucher number as the day
// vouchers hold it.
#include <gtest/gtest.h>

#include "entry/correction_lines.h"

using namespace quilbo;

TEST(VoucherNumberText, PadsNumbersToFiveDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", "00012"}, {"00012", "00012"}, {"000012", "00012"}, {" 7 ", "00007"},
      {"0", "00000"},  {"123456", "123456"}, {"A1", "A1"},       {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(entry::VoucherNumberText(in), QString(out)) << in;
}
