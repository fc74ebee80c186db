#!/usr/bin/env bash
# Installs the Debian packages orvex needs to build and test, only those missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libyaml-dev libcli11-dev nlohmann-json3-dev libfec-dev libssl-dev
    libgtest-dev openssl ccache
    # the record store's back ends, and the throwaway server its tests start
    libsqlite3-dev libpq-dev postgresql
    # the record export tests read the CSV with Python's csv module
    python3
    # the fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-14-dev
    # the fault tests interrupt the program at chosen system calls
    strace
    # the manual page tests read the generated pages with groff and check them with mandoc
    groff-base mandoc
    # the README's examples run its install section, whose last line is "man orvex"
    man-db
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
