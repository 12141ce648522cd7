#!/usr/bin/env bash
# Installs what Quilbo needs from Debian's packages (only what is missing),
# then configures and builds into ./build. Safe to run again.
# Arguments name the targets to build (the program alone: "quilbo", which
# brings its database file); none builds everything, tests and benchmarks
# included.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake make pkg-config qt6-base-dev libqt6sql6-odbc unixodbc unixodbc-dev odbcinst libsqliteodbc libsqlite3-dev
          libsodium-dev libgtest-dev fonts-wqy-microhei cups printer-driver-cups-pdf poppler-utils xauth xvfb
          qt6-translations-l10n xdotool)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The SQLite3 ODBC driver registers itself on install; make sure it is there.
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  echo "the SQLite3 ODBC driver is not registered with unixODBC" >&2
  exit 1
fi

# QUILBO_WERROR=ON (as CI sets it) makes every compiler warning an error.
# Unset, a build folder keeps the setting it was configured with (a new one
# shows warnings only): changing it recompiles every source, so the start
# after the tests, and the tests after a start, build only what changed.
werror=()
if [ -n "${QUILBO_WERROR:-}" ]; then werror=(-DQUILBO_WERROR="$QUILBO_WERROR"); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
