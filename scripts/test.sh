#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# CI's builds: a compiler warning fails them.
export QUILBO_WERROR=ON
bash scripts/setup.sh
bash scripts/print-queue.sh
export QT_QPA_PLATFORM=offscreen
# The money, day-save, balance and totals tests once more in a build under
# UndefinedBehaviorSanitizer: a signed overflow in the arithmetic they drive
# fails them. Their programs are logic test programs, so only the logic
# libraries and these programs are compiled there, no screen.
cmake -S . -B build-ubsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILBO_SANITIZE=undefined \
  -DQUILBO_WERROR="$QUILBO_WERROR" >/dev/null
cmake --build build-ubsan -j"$(nproc)" --target platform_tests ledger_tests entry_tests
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-ubsan --output-on-failure -j"$(nproc)" \
  -R '^(Money|DayTotals|DayProfit|DayBalances|DaySaveTest|Totals|AmountRange)\.'
ctest --test-dir build --output-on-failure -j"$(nproc)"
