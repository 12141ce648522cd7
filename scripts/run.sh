#!/usr/bin/env bash
# Sets up, builds and starts Quilbo on its own database file (build/app/Ruzuzi.mdb).
set -euo pipefail
cd "$(dirname "$0")/.."

# Quilbo is a desktop program: without a display for its windows Qt aborts
# it (a core dump, status 134) with a message of its own. Say what is
# missing instead, before anything is built. A platform that needs no
# display (offscreen, vnc, ...) named in QT_QPA_PLATFORM is left alone.
has_display() {
  local platforms p
  IFS=';' read -ra platforms <<<"${QT_QPA_PLATFORM:-}"
  ((${#platforms[@]})) || platforms=("")
  for p in "${platforms[@]}"; do
    p="${p%%:*}"
    case "$p" in
      "") [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] && return 0 ;;
      xcb) [ -n "${DISPLAY:-}" ] && return 0 ;;
      wayland*) [ -n "${WAYLAND_DISPLAY:-}" ] && return 0 ;;
      *) return 0 ;;
    esac
  done
  return 1
}
if ! has_display; then
  echo "Quilbo needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set): start it from a desktop," \
    "or under Xvfb with 'xvfb-run bash scripts/run.sh', or look at it with 'bash scripts/look.sh'." >&2
  exit 1
fi

# Only the program and its database file: the tests and benchmarks are
# built by the test command.
bash scripts/setup.sh quilbo
exec ./build/app/quilbo "$@"
