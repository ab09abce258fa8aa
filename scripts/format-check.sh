#!/usr/bin/env bash
# Fails when a C++ source the repo owns differs from what clang-format makes
# of it with the root .clang-format; `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'tools/*.cpp' 'tools/*.h' | xargs -0 -r clang-format --dry-run -Werror
