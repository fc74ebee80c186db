#!/usr/bin/env bash
# Checks the generated manual pages of orvex and orvex-sim: mandoc's lint finds nothing in them,
# they carry the release date of the version, they have the sections a reader looks for, and
# every environment variable the sources read is described on orvex(1). Also runs orvex-sim with
# a wrong line, as its EXIT STATUS describes.
# Usage: manual_pages.sh SOURCE_DIR RELEASE_DATE ORVEX_SIM MAN_PAGE SIM_MAN_PAGE
set -uo pipefail
source_dir=$1 release_date=$2 sim=$3 manual=$4 sim_manual=$5
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

command -v mandoc >/dev/null || { echo "FAIL: mandoc is not installed (scripts/setup.sh installs it)"; exit 1; }

for page in "$manual" "$sim_manual"; do
    name=$(basename "$page")
    if ! lint=$(mandoc -T lint -W all "$page" 2>&1) || [[ -n $lint ]]; then
        fail "mandoc -T lint on $name: $lint"
    fi
    date=$(sed -n '1s/^\.TH [^ ]* 1 \([^ ]*\) .*/\1/p' "$page")
    [[ $date == "$release_date" ]] || fail "$name is dated '$date', the release date is $release_date"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
        "SEE ALSO"; do
        grep -qx "\.SH $section" "$page" || fail "$name has no section $section"
    done
done
grep -qx '\.SH ARGUMENT FILES' "$manual" || fail "orvex.1 does not explain argument files"

# Every variable the program reads, by getenv or as an option's value, is in ENVIRONMENT.
environment=$(sed -n '/^\.SH ENVIRONMENT$/,/^\.SH /p' "$manual")
read_names=$(grep -rhoE 'getenv\("[A-Z_]+"\)|envvar = "[A-Z_]+"|_ENV = "[A-Z_]+"' "$source_dir/src" |
    grep -oE '"[A-Z_]+"' | tr -d '"' | sort -u)
[[ -n $read_names ]] || fail "found no environment variables in the sources"
for variable in $read_names; do
    grep -qx "\.B $variable" <<<"$environment" || fail "ENVIRONMENT of orvex.1 lacks $variable"
done

# orvex-sim's exit codes, as its page gives them.
status_of() {
    "$sim" "$@" >/dev/null 2>&1
    echo $?
}
for line in "--bogus" "--chip" "--chip nosuch" "--chip lumet --corrupt 2"; do
    # shellcheck disable=SC2086 # the words of the line
    [[ $(status_of $line) == 2 ]] || fail "orvex-sim $line exits $(status_of $line), not 2"
done
[[ $(status_of --help) == 0 ]] || fail "orvex-sim --help exits $(status_of --help), not 0"
exit $failed
