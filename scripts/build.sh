#!/usr/bin/env bash
# Configures and builds one build tree:
#   build.sh <dir> [extra cmake args...]                      everything (the tests included)
#   build.sh <dir> --target <target>... -- [extra cmake args...]   only those targets
# cmake --build runs as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, every core when it is unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
targets=()
if [[ ${1:-} == --target ]]; then
    shift
    while (($#)) && [[ $1 != -- ]]; do
        targets+=("$1")
        shift
    done
    shift || true
fi
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" ${targets[@]+--target "${targets[@]}"}
