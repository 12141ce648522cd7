#!/usr/bin/env bash
# Starts Quilbo under Xvfb for looking at its screens by hand, on a private
# data source and a copy of the database file: the program and the shipped
# Ruzuzi.mdb are copied into a fresh folder (the program finds its database
# file beside itself), ODBCINI and HOME point into that folder, so neither
# the user's own ~/.odbc.ini nor the build's database file is touched.
#
#   scripts/look.sh [display]        default display :31
#
# Then, from another shell: DISPLAY=:31 xdotool ... / import -window root shot.png
# The script waits for the program and prints its exit status; Xvfb and the
# folder are removed afterwards (set KEEP=1 to keep the folder).
set -euo pipefail
cd "$(dirname "$0")/.."
display="${1:-:31}"
program=build/app/quilbo
database=build/app/Ruzuzi.mdb
if [ ! -x "$program" ] || [ ! -f "$database" ]; then
  echo "build first: $program and $database are needed" >&2
  exit 1
fi
work="$(mktemp -d /tmp/quilbo-look.XXXXXX)"
cp "$program" "$database" "$work/"
mkdir -p "$work/home"
: >"$work/odbc.ini"

Xvfb "$display" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

echo "Quilbo on $display, files in $work"
status=0
env -u QT_QPA_PLATFORM DISPLAY="$display" ODBCINI="$work/odbc.ini" HOME="$work/home" "$work/quilbo" || status=$?
echo "Quilbo ended with status $status"
exit "$status"
