#!/usr/bin/env bash
# Starts the print service and makes sure the "PDF" queue exists, so the
# tests can print through a real queue. Harmless when both are already there.
set -uo pipefail
if ! command -v cupsd >/dev/null; then exit 0; fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  if [ "$(id -u)" -eq 0 ]; then
    cupsd >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
  fi
fi
if lpstat -r 2>/dev/null | grep -q "is running" && ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E >/dev/null 2>&1 || true
fi
exit 0
