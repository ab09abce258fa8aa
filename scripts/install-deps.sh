#!/usr/bin/env bash
# Installs the Debian packages that building, viewing and testing tildoc need.
set -euo pipefail

packages=(
  build-essential g++ clang clang-format cmake ninja-build pkg-config
  libgtest-dev libcli11-dev libncurses-dev libunicorn-dev
  # The DOS program: 8086 assembly.
  nasm
  tmux nodejs
  # The terminal emulator the frame writer is checked against, and the
  # terminfo entries of the terminal types it is checked on.
  libvterm-dev ncurses-term
  scdoc dpkg-dev lintian man-db
  unifont libpng-dev
  # The art scene's renderer, the reference the ANSI art tests draw with.
  ansilove
  clang libclang-rt-14-dev
  # The web page of tildoc build --html: the core for wasm32, the scripts'
  # minifier, and the browser its test runs in.
  lld binaryen esbuild chromium zlib1g-dev
  # The terminal benchmark (bench/terminal_bench.py), run by hand.
  python3 less
)

missing=()
# The DOS emulator cross-check runs under Node.js with npm; a Node.js build
# that carries its own npm needs no separate package.
command -v npm >/dev/null 2>&1 || missing+=(npm)
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
