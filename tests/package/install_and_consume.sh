#!/usr/bin/env bash
# Installs the build into a new prefix, checks that the installed program finds its definition
# files, and builds the library example against the installed package twice (CMake package and
# pkg-config), then runs it on a virtual chip.
# Usage: install_and_consume.sh BUILD_DIR CONSUMER_SOURCE_DIR CXX [EXTRA_FLAGS]
set -euo pipefail
build=$1 consumer=$2 cxx=$3 flags=${4:-}
# In the build tree, not in /tmp: the installed build is hundreds of MB with debugging information.
work=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
unset ORVEX_EFUSE_DEFS

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/orvex bin/orvex-sim include/orvex/orvex.h share/orvex/efuse_defs/sorvin.yaml \
    share/man/man1/orvex.1 share/man/man1/orvex-sim.1; do
    [[ -e $prefix/$file ]] || { echo "not installed: $file"; exit 1; }
done
if grep -rh '#include "' "$prefix/include/orvex" | grep -v '#include "orvex/'; then
    echo "a public header includes more than include/orvex"
    exit 1
fi

# The installed program reads the installed definition files.
value=$("$prefix/bin/orvex" -q --chip sorvin --virt summary --format value_only FLASH_POWER_UP_DELAY)
[[ $value == 0 ]] || { echo "installed orvex printed '$value'"; exit 1; }

# expect_burned PROGRAM: the consumer burns FLASH_POWER_UP_DELAY on a virtual chip and prints it.
expect_burned() {
    local shown
    shown=$(ORVEX_EFUSE_DEFS=$defs "$1" sorvin FLASH_POWER_UP_DELAY 5 | tail -n 1)
    [[ $shown == 5 ]] || { echo "$1 printed '$shown', expected 5"; exit 1; }
}

export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name orvex.pc)")
# A prefix that is not the configured one: the program is told where the definitions are, as the
# package says.
defs=$(pkg-config --variable=efuse_defs_dir orvex)
[[ -f $defs/sorvin.yaml ]] || { echo "efuse_defs_dir of orvex.pc is wrong: $defs"; exit 1; }

cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
expect_burned "$work/cmake-build/orvex-consumer"

# shellcheck disable=SC2046,SC2086 # word splitting of the flags is wanted
"$cxx" -std=c++20 $flags "$consumer/main.cpp" -o "$work/pc-consumer" $(pkg-config --cflags --libs orvex)
expect_burned "$work/pc-consumer"
echo "installed, and the package built and ran its consumer"
