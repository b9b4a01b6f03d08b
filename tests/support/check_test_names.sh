#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every test's name reads the same in every build: no parameterised case is
# named by the bytes of its parameter ("8-byte object <70-2E ...>") or carries
# gtest's print of it. Usage: check_test_names.sh BUILD_DIR
set -euo pipefail

names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || {
    echo "check_test_names: ctest lists no test in $1" >&2
    exit 1
}
bad=$(grep -E 'byte object|GetParam|[<>#= ]' <<<"$names" || true)
if [ -n "$bad" ]; then
    echo "check_test_names: these names are not stable, readable names:" >&2
    echo "$bad" >&2
    exit 1
fi
echo "check_test_names: $(wc -l <<<"$names") names, all readable"
