#!/usr/bin/env bash
# Writes the figures that the build itself gives into the README: the DOS
# program's code segment size, as linked, and the web page's module size. A
# test fails while they disagree.
#
#   scripts/figures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
code=$build/dos/tildoc_viewer/tildoc_viewer.code.bin
if [ ! -f "$code" ]; then
  echo "figures.sh: $code is missing; build first (scripts/build.sh $build)" >&2
  exit 1
fi
size=$(stat -c %s "$code")
sed -i -E "s/(The DOS program's code segment: )[0-9]+( bytes)/\1$size\2/" README.md
grep -q "The DOS program's code segment: $size bytes" README.md ||
  { echo "figures.sh: README.md has no line for the code segment's size" >&2; exit 1; }
echo "README.md: code segment $size bytes"
module=$build/web/viewer.wasm
if [ -f "$module" ]; then
  module_size=$(stat -c %s "$module")
  sed -i -E "s/(the WebAssembly module is )[0-9]+( bytes)/\1$module_size\2/" README.md
  grep -q "the WebAssembly module is $module_size bytes" README.md ||
    { echo "figures.sh: README.md has no line for the web module's size" >&2; exit 1; }
  echo "README.md: web module $module_size bytes"
fi
