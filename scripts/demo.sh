#!/usr/bin/env bash
# Installs what is missing, builds tildoc and shows the sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -t 0 ] && [ -t 1 ] && build/tildoc view --help >/dev/null 2>&1; then
  exec build/tildoc view samples/tour.txt
fi
# Without a terminal: the first page, as the headless runner prints it.
exec build/tildoc run samples/tour.txt
