#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The results desk's command line from outside: --help names every option
# that its manual page names, a usage error exits 2, bad input exits 1 with
# one message, and the manual page renders without a warning.
# Usage: results_cli.sh path/to/build/talvorn2 (TALVORN_RESULTS names talvorn-results)
set -euo pipefail

source_dir=${TALVORN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${TALVORN_RESULTS:?TALVORN_RESULTS names the talvorn-results binary}
page="$source_dir/packaging/talvorn-results.1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-results-cli-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "results_cli.sh: FAIL: $*" >&2
    exit 1
}

"$results" --help >"$scratch/help" || fail "--help did not exit 0"
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH RESULTS/p' "$page" | grep -o '\\-\\-[a-z]*' | sed 's/\\//g' | sort -u)
[ -n "$options" ] || fail "the manual page names no option"
for option in $options; do
    grep -q -- "$option" "$scratch/help" || fail "--help does not name $option"
done
for option in $(grep -o -- '--[a-z]*' "$scratch/help" | sort -u); do
    grep -q -- "$(printf '%s' "$option" | sed 's/-/\\\\-/g')" "$page" ||
        fail "the manual page does not name $option"
done

status=0
"$results" 2>"$scratch/err" >/dev/null || status=$?
[ "$status" = 2 ] || fail "no --entries: exit $status, not 2"
grep -q -- "--help" "$scratch/err" || fail "a usage error does not point to --help"

printf 'bib,name\n1,Ann\n1,Bo\n' >"$scratch/entries.csv"
printf '0001     10 00.0\r\n' >"$scratch/RACE.TXT"
status=0
"$results" --entries "$scratch/entries.csv" -o "$scratch/out.html" "$scratch/RACE.TXT" \
    2>"$scratch/err" || status=$?
[ "$status" = 1 ] || fail "a bib entered twice: exit $status, not 1"
[ "$(wc -l <"$scratch/err")" = 1 ] || fail "not one message: $(cat "$scratch/err")"
grep -q "entries.csv:3: " "$scratch/err" || fail "the message names no file and line: $(cat "$scratch/err")"
[ ! -e "$scratch/out.html" ] || fail "bad input made an output file"

if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
fi
echo "results_cli.sh: help, manual page and exit statuses agree"
