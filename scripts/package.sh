#!/usr/bin/env bash
# Builds the Debian package from the build folder ($1, default build) and
# checks it: its contents, lintian, and tildoc run from a scratch root. With
# TILDOC_INSTALL_PACKAGE=1 (CI, on a throw-away machine) it is also installed
# with apt-get and removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/tildoc-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

# A plain install into a prefix first.
cmake --install "$dir" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/tildoc" --version >/dev/null || fail "the installed tildoc does not run"
man -l "$work/prefix/share/man/man1/tildoc.1" >/dev/null 2>&1 || fail "the manual page does not render"
bash -c "source '$work/prefix/share/bash-completion/completions/tildoc' && complete -p tildoc" \
  >/dev/null || fail "the bash completion does not load"

(cd "$dir" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$work"/deb/tildoc_*.deb)
[ -f "$deb" ] || fail "no package was made"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/tildoc ./usr/share/man/man1/tildoc.1.gz \
  ./usr/share/bash-completion/completions/tildoc ./usr/share/doc/tildoc/copyright \
  ./usr/share/doc/tildoc/changelog.gz ./usr/share/doc/tildoc/tour.txt; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q libtinfo6 <<<"$depends" || fail "the package does not depend on the terminfo library: $depends"
grep -q libpng16-16 <<<"$depends" || fail "the package does not depend on libpng: $depends"

if command -v lintian >/dev/null; then
  if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "$report" >&2
    fail "lintian found faults"
  fi
fi

dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/tildoc" --version) || fail "tildoc from the package does not run"

if [ "${TILDOC_INSTALL_PACKAGE:-0}" = 1 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
  [ "$(/usr/bin/tildoc --version)" = "$version" ] || fail "the installed package does not answer"
  /usr/bin/tildoc render /usr/share/doc/tildoc/tour.txt -o "$work/tour.png" ||
    fail "the installed package cannot draw a picture"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq tildoc >/dev/null
fi
echo "package: $(basename "$deb") ($version) is good"
