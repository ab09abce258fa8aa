#!/usr/bin/env bash
# The DOS emulator cross-check: writes the cases with the tildoc built in the
# given folder, installs the DOSBox core from npm and runs every case in it.
#
#   tests/realmode_dosbox/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cmake --build "$build" --target tildoc_dosbox_cases
cases=$(mktemp -d)
trap 'rm -rf "$cases"' EXIT
"$build/tildoc_dosbox_cases" "$cases"
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
node "$here/run.js" "$cases"
