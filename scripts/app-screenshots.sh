#!/usr/bin/env bash
# Saves PNGs of the converter's main window and each option page at the minimum window size,
# taken under a virtual X display: scripts/app-screenshots.sh [folder] (default build/screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-build/screenshots}
mkdir -p "$out"
bash scripts/build.sh build >/dev/null
KELVRA_SCREENSHOT_DIR=$(cd "$out" && pwd) QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" build/bin/test_app --gtest_filter='*Screenshots*'
ls "$out"/*.png
