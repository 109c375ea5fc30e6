#!/usr/bin/env bash
# Installs what is missing, builds, and starts the converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x build/bin/kelvra ]; then
  exec build/bin/kelvra "$@"
fi
echo "Built. The converter's window is not part of the build yet."
