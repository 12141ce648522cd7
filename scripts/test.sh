#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# CI's builds (and a first build): a compiler warning fails them. A build
# folder the program's start configured keeps its setting, so the tests
# after a start recompile nothing that did not change.
if [ -n "${CI:-}" ] || [ ! -f build/CMakeCache.txt ]; then
  export QUILBO_WERROR="${QUILBO_WERROR:-ON}"
fi
bash scripts/setup.sh
bash scripts/print-queue.sh
export QT_QPA_PLATFORM=offscreen
# Every logic test once more in a build under UndefinedBehaviorSanitizer
# (the money, day-save and totals paths, the year-end, restore, compaction,
# month and exchange files among them): a signed overflow in the arithmetic
# they drive fails them. The target logic_tests builds every logic test
# program (tests/CMakeLists.txt), so only the logic libraries and those
# programs are compiled there, no screen; their tests carry the label
# "logic".
cmake -S . -B build-ubsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILBO_SANITIZE=undefined \
  -DQUILBO_WERROR="${QUILBO_WERROR:-ON}" >/dev/null
cmake --build build-ubsan -j"$(nproc)" --target logic_tests
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-ubsan --output-on-failure -j"$(nproc)" -L logic
ctest --test-dir build --output-on-failure -j"$(nproc)"
