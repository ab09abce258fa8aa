#!/bin/sh
# Runs the real-mode compiler in place of the host compiler of a command:
#   realmode_compiler.sh REALMODE_CXX HOST_CXX ARGUMENTS...
compiler=$1
shift 2
exec "$compiler" "$@"
