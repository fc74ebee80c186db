#!/usr/bin/env bash
# Runs the generated bash completion function as bash runs it on TAB, for a table of lines, and
# checks the generated manual page with groff.
# Usage: completion_and_manual.sh ORVEX BASH_COMPLETION MAN_PAGE
set -uo pipefail
orvex=$1 completion=$2 manual=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
: >data.bin
unset ORVEX_EFUSE_DEFS TARVIC_CHIP TARVIC_PORT TARVIC_BAUD
failed=0

# offered LINE [split]: what the completion offers for the last word of LINE (words split on
# blanks; a line ending in a blank completes a new, empty word), one per line. With "split" an
# option word with "=" is split as bash splits it by default ("=" is a word break): "--chip=so"
# becomes "--chip" "=" "so", and "--chip=" becomes "--chip" "=".
offered() {
    local -a words split
    local word
    read -ra words <<<"$1"
    [[ $1 == *" " ]] && words+=("")
    if [[ ${2:-} == split ]]; then
        for word in "${words[@]}"; do
            if [[ $word == -*=* ]]; then
                split+=("${word%%=*}" "=")
                [[ -n ${word#*=} ]] && split+=("${word#*=}")
            else
                split+=("$word")
            fi
        done
        words=("${split[@]}")
    fi
    bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _orvex
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$orvex" "${words[@]}"
}

# check LINE WANTED [UNWANTED [SPLIT_WANTED]]: the offer for LINE holds WANTED (and not
# UNWANTED). A line with an "--option=value" word is also completed as bash splits it; when that
# word is the last, the offer is then for the part after "=" (readline completes only that part):
# SPLIT_WANTED.
check() {
    local line=$1 unwanted=${3:-} got mode wanted
    for mode in whole split; do
        [[ $mode == split && $line != *-*=* ]] && continue
        wanted=$2
        [[ $mode == split && -n ${4:-} ]] && wanted=$4
        got=$(offered "$line" "$mode" | sort -u)
        if ! grep -qx -- "$wanted" <<<"$got"; then
            echo "FAIL: '$line' ($mode) does not offer '$wanted'; it offers: $(tr '\n' ' ' <<<"$got")"
            failed=1
        fi
        if [[ -n $unwanted ]] && grep -qx -- "$unwanted" <<<"$got"; then
            echo "FAIL: '$line' ($mode) offers '$unwanted'"
            failed=1
        fi
    done
}

#     line                                              offered               not offered   split at "="
check "--ch"                                            --chip
check "--chip "                                         sorvin
check "--chip sorvin --before "                         no-reset
check "--chip sorvin sum"                               summary               dump
check "--chip sorvin "                                  burn-efuse
check "--chip sorvin burn-efuse DIS_T"                  DIS_TWAI
check "--chip sorvin burn-efuse "                       WR_DIS                summary
check "--chip sorvin burn-efuse DIS_TWAI 1 "            summary
check "--chip sorvin burn-efuse DIS_TWAI 1 "            FLASH_POWER_UP_DELAY
check "--chip sorvin burn-efuse "                       DIS_TWAI              ABS_DONE_0
check "--chip lumet burn-efuse "                        ABS_DONE_0            DIS_TWAI
check "--chip sorvin burn-efuse DIS_TWAI 1 --"          --force
check "--chip sorvin summary --format "                 json
check "--chip sorvin summary "                          DIS_TWAI
check "--chip sorvin read-protect-efuse BLOCK_K"        BLOCK_KEY0
check "--chip sorvin burn-bit "                         BLOCK_USR_DATA
check "--chip sorvin burn-block-data BLOCK_USR_DATA "   data.bin
check "--chip sorvin burn-key BLOCK_KEY0 data.bin XTS"  XTS_AES_128_KEY
check "--chip sorvin burn-key "                         BLOCK_KEY0            XTS_AES_128_KEY
check "--chip sorvin dump --format "                    split
# Only what the command takes: key blocks (by either name) for the key commands of a chip with
# key-purpose fields, a field's named values after its name (not the name of 0, which no burn
# gives), quoted where they hold blanks.
check "--chip sorvin burn-key "                         BLOCK_KEY5            BLOCK_USR_DATA
check "--chip sorvin burn-key "                         BLOCK4                BLOCK1
check "--chip sorvin burn-key-digest "                  BLOCK_KEY0            BLOCK_SYS_DATA2
check "--chip sorvin burn-key BLOCK_KEY0 data.bin USER " BLOCK_KEY1           MAC_SPI_8M_0
check "--chip rostik burn-key "                         BLOCK_KEY0
check "--chip lumet burn-key "                          flash_encryption
check "--chip sorvin burn-efuse UART_BOOT_LOG_CTRL "    Disabled              Enabled
check "--chip sorvin burn-efuse UART_BOOT_LOG_CTRL En"  'Enabled\\ while\\ the\\ boot-log\\ pin\\ is\\ high'
check "--chip sorvin burn-efuse WDT_BOOT_TIMEOUT_SEL "  '2\\ s'                '0.5\\ s'
check "--chip sorvin burn-efuse DIS_TWAI 1 UART_BOOT_LOG_CTRL " Disabled      summary
# The "--option=value" form: the value part, after a global option and a command's option, and
# the chip named so.
check "--chip=so"                                       --chip=sorvin         --chip=lumet  sorvin
check "--chip="                                         --chip=lumet          ""            lumet
check "--port=/dev/nul"                                 --port=/dev/null      ""            /dev/null
check "--chip sorvin --before=no"                       --before=no-reset     ""            no-reset
check "--chip sorvin summary --format=j"                --format=json         ""            json
check "--chip=sorvin burn-efuse DIS_T"                  DIS_TWAI
check "--chip=lumet burn-efuse "                        ABS_DONE_0            DIS_TWAI
# The record store's commands: a line of their own, with no chip.
check "rec"                                             records
check "records "                                        init                  burn-efuse
check "records pool "                                   add                   init
check "records pool add --"                             --macs
check "records export --format "                        json
check "--chip sorvin records s"                         show

# The manual page: groff reads it without a warning, and it names what the help names.
if ! warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1) || [[ -n $warnings ]]; then
    echo "FAIL: groff on the manual page: $warnings"
    failed=1
fi
page=$(groff -man -Tutf8 "$manual" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
for name in --chip --dry-run --quiet --version burn-efuse burn-key set-flash-voltage summary \
    export-config; do
    grep -q -- "$name" <<<"$page" || { echo "FAIL: the manual page lacks $name"; failed=1; }
done
grep -q "records pool add NAME" <<<"$page" || { echo "FAIL: the manual page lacks records"; failed=1; }

[[ $($orvex --version) == "orvex v"* ]] || { echo "FAIL: --version: $($orvex --version)"; failed=1; }
exit $failed
