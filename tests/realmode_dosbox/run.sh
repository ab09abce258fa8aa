#!/usr/bin/env bash
# The DOS emulator cross-check: writes the cases with the tildoc built in the
# given folder and runs every case in a DOSBox core from npm. The package is
# installed once into a cache folder named after the lock file's hash
# (under $TILDOC_CACHE, or ~/.cache/tildoc) and reused while the lock file is
# unchanged.
#
#   tests/realmode_dosbox/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}

fail() {
  echo "tests/realmode_dosbox: $*" >&2
  exit 1
}

command -v node >/dev/null 2>&1 || fail "node is missing (Debian package nodejs)"
key=$(sha256sum "$here/package-lock.json" | cut -c1-16)
cache_root=${TILDOC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tildoc}
modules=$cache_root/dosbox-npm-$key
if [ ! -f "$modules/complete" ]; then
  command -v npm >/dev/null 2>&1 ||
    fail "npm is missing (Debian package npm), needed once to install the package emulators"
  mkdir -p "$cache_root" || fail "cannot create the cache folder $cache_root"
  rm -rf "$modules"  # left by hand, unfinished
  # Installed beside the cache folder and renamed into place, so that a
  # broken or concurrent install never leaves a half-filled one.
  staging=$(mktemp -d "$modules.XXXXXX")
  trap 'rm -rf "$staging"' EXIT
  cp "$here/package.json" "$here/package-lock.json" "$staging/"
  if ! (cd "$staging" && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1); then
    reason=$(grep -m 1 -E '[A-Za-z]Error' "$staging/npm.log" || head -n 1 "$staging/npm.log")
    fail "npm ci could not install the package emulators of package-lock.json: ${reason#npm error }"
  fi
  touch "$staging/complete"
  mv -T "$staging" "$modules" 2>/dev/null || rm -rf "$staging"
  trap - EXIT
fi

cmake --build "$build" --target tildoc_dosbox_cases
cases=$(mktemp -d)
trap 'rm -rf "$cases"' EXIT
"$build/tests/tildoc_dosbox_cases" "$cases"
NODE_PATH=$modules/node_modules node "$here/run.js" "$cases"
