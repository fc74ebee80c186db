#!/usr/bin/env bash
# Runs the README's examples, taken from README.md itself so that the page cannot drift from the
# program. An indented code block after a line "<!-- example -->" is run with bash, and one after
# "<!-- example: python -->" with python3, each as written and in a folder of its own laid out as
# the source folder after ./scripts/demo.sh (efuse_defs/, examples/, build/release/), with this
# build standing for build/release and its bin/ on PATH as an installed orvex would be. What is
# written for a chip on /dev/ttyUSB0 is run against orvex-sim on its pseudo-terminal instead.
# A block after "<!-- example: installed -->" runs after this build is installed into
# $HOME/.local (HOME is a new folder): its lines that configure and build build/install are left
# out, since this build stands for that tree, and "cmake --install" is given --prefix, since this
# build was configured for another one (so ORVEX_EFUSE_DEFS names the installed folder, as the
# README says for such an install).
# Each block must exit 0.
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR CXX [EXTRA_FLAGS]
set -uo pipefail
source_dir=$1 build=$2 cxx=$3 flags=${4:-}
# In the build tree, not in /tmp: the install below copies the whole build (hundreds of MB with
# debugging information), more than a small /tmp may hold.
work=$(mktemp -d "$build/readme-examples.XXXXXX")
sim_pid=
trap '[[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
unset ORVEX_EFUSE_DEFS TARVIC_CHIP TARVIC_PORT TARVIC_BAUD PKG_CONFIG_PATH
export HOME=$work/home
mkdir -p "$HOME" "$work/blocks" "$work/tools"
failed=0

# The blocks, one file each: NN.KIND (KIND: sh, python, installed).
awk -v out="$work/blocks" '
    /^<!-- example(: [a-z]+)? -->$/ {
        kind = $0 ~ /: / ? $3 : "sh"
        if (file != "") close(file)
        file = sprintf("%s/%02d.%s", out, ++n, kind); wanted = 1; inside = 0; next
    }
    wanted && /^    / { print substr($0, 5) > file; inside = 1; next }
    wanted && /^$/ { if (inside) print "" > file; next }
    { if (inside) close(file); wanted = 0; inside = 0 }
' "$source_dir/README.md"
for kind in sh python installed; do
    compgen -G "$work/blocks/*.$kind" >/dev/null || { echo "FAIL: README.md has no '$kind' example"; failed=1; }
done

# The compiler of this build, with its flags (the sanitizers' in a sanitizer build), as c++.
printf '#!/bin/sh\nexec %q %s "$@"\n' "$cxx" "$flags" >"$work/tools/c++"
chmod +x "$work/tools/c++"

# A new folder laid out as the source folder, for one block.
new_folder() {
    local dir=$work/run-$1
    mkdir -p "$dir/build"
    ln -s "$source_dir/efuse_defs" "$dir/efuse_defs"
    ln -s "$source_dir/examples" "$dir/examples"
    ln -s "$build" "$dir/build/release"
    echo "$dir"
}

# A simulated chip for a block that names /dev/ttyUSB0, in FOLDER; sets sim_pid and port (its
# terminal's path). Run in this shell, not in a subshell, so that the simulator is stopped after
# the block.
start_simulator() {
    "$build/bin/orvex-sim" --chip sorvin --efuse-file "$1/sim-efuse.bin" >"$1/sim.port" \
        2>"$1/sim.log" &
    sim_pid=$!
    for _ in $(seq 100); do [[ -s $1/sim.port ]] && break; sleep 0.05; done
    port=$(head -n 1 "$1/sim.port")
}

installed=0
for block in "$work"/blocks/*; do
    name=$(basename "$block")
    kind=${name#*.}
    dir=$(new_folder "${name%.*}")
    script=$dir/example
    cp "$block" "$script"
    if grep -q /dev/ttyUSB0 "$script"; then
        start_simulator "$dir"
        sed -i "s#/dev/ttyUSB0#$port#g" "$script"
    fi
    path=$work/tools:$build/bin:$PATH
    if [[ $kind == installed ]]; then
        if ((!installed)); then
            cmake --install "$build" --prefix "$HOME/.local" >/dev/null || failed=1
            installed=1
        fi
        sed -i -e '/^cmake -S \. -B build\/install /d' -e '/^cmake --build build\/install$/d' \
            -e 's#^cmake --install build/install$#cmake --install build/install --prefix "$HOME/.local"#' \
            "$script"
        ln -s "$build" "$dir/build/install"
        path=$work/tools:$PATH
        export ORVEX_EFUSE_DEFS=$HOME/.local/share/orvex/efuse_defs
    fi
    case $kind in
    python)
        if ! command -v python3 >/dev/null; then
            echo "skipped $name: python3 is not installed"
            continue
        fi
        runner=(python3)
        ;;
    *) runner=(bash -e) ;;
    esac
    # In a session of its own, so that what the block leaves running is stopped after it.
    (cd "$dir" && PATH=$path exec setsid "${runner[@]}" example >"$dir/output" 2>&1) &
    block_pid=$!
    wait "$block_pid"
    status=$?
    kill -- "-$block_pid" 2>/dev/null
    if ((status != 0)); then
        echo "FAIL: the README example $name exited $status:"
        sed 's/^/    | /' "$script"
        echo "  with:"
        sed 's/^/    > /' "$dir/output"
        failed=1
    fi
    unset ORVEX_EFUSE_DEFS
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
        sim_pid=
    fi
done
exit $failed
