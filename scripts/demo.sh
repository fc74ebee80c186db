#!/usr/bin/env bash
# Installs what is missing, builds orvex if needed and shows the eFuses of a virtual chip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
exec "$root/build/release/bin/orvex" --help
