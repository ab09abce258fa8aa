#!/usr/bin/env bash
# The web page in headless Chromium (Debian's chromium package), compared
# with tildoc run and tildoc render, then as its readers use it (copying,
# screen readers, touch, windows and zoom, keys, addresses):
# tests/web/browser.sh [BUILD_DIR].
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
chromium=$(command -v chromium || true)
if [ -z "$chromium" ]; then
  echo "tests/web: chromium is not installed (scripts/install-deps.sh)" >&2
  exit 2
fi
status=0
node tests/web/browser.js "$PWD/$dir/tildoc" "$chromium" || status=1
node tests/web/reader.js "$PWD/$dir/tildoc" "$chromium" || status=1
exit $status
