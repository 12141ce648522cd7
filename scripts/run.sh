#!/usr/bin/env bash
# Sets up, builds and starts Quilbo on its own database file (build/app/Ruzuzi.mdb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/app/quilbo "$@"
