#!/usr/bin/env bash
# Installs what is missing, builds the program (only it and its definition files, not the tests)
# if needed and shows the eFuses of a virtual chip.
# Arguments, when given, replace the default command line ("--chip sorvin --virt summary").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" --target orvex -- -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -eq 0 ]; then
    set -- --chip sorvin --virt summary
fi
exec "$root/build/release/bin/orvex" "$@"
