#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check on small trees of its own: the timer's sub-folders may
# include only their own floor and those below it, and a breach names the
# file, the line and the rule. Usage: timer_floors_test.sh CHECK_LAYERS_CMAKE
set -euo pipefail

check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run_case NAME EXPECTED FILE:INCLUDE...: a tree whose FILE (below src/)
# holds, on its third line, #include "INCLUDE"; EXPECTED is "pass" or a text
# the check's failure must hold.
run_case() {
    local name=$1 expected=$2
    shift 2
    local tree=$work/$name
    mkdir -p "$tree/src"
    local pair file included
    for pair in "$@"; do
        file=${pair%%:*}
        included=${pair#*:}
        mkdir -p "$(dirname "$tree/src/$file")"
        printf '// a file of the case\n#include <vector>\n#include "%s"\n' "$included" >"$tree/src/$file"
    done
    local output status=0
    output=$(cmake -DSOURCE_DIR="$tree/src" -DSTAMP="$tree/stamp" -P "$check" 2>&1) || status=$?
    if [ "$expected" = pass ]; then
        if [ $status -ne 0 ] || [ ! -e "$tree/stamp" ]; then
            echo "FAIL $name: the check refused a tree that keeps the floors:" >&2
            echo "$output" >&2
            failures=$((failures + 1))
        fi
    elif [ $status -eq 0 ] || ! grep -qF -- "$expected" <<<"$output"; then
        echo "FAIL $name: expected a breach saying: $expected" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
}

run_case every_floor_looks_down pass \
    timer/model/clock.cpp:timer/model/table.hpp \
    timer/journal/journal.cpp:timer/model/table.hpp \
    timer/files/save.cpp:timer/model/table.hpp \
    timer/session/state.hpp:timer/journal/journal.hpp \
    timer/screens/screen.cpp:timer/session/state.hpp \
    timer/archive/kept.cpp:timer/files/save.hpp \
    timer/program/main.cpp:timer/screens/screen.hpp \
    timer/program/commands.cpp:timer/archive/kept.hpp
run_case screens_look_up_to_program \
    'src/timer/screens/screen.cpp:3: #include "timer/program/exits.hpp": timer/screens may not include timer/program' \
    timer/screens/screen.cpp:timer/program/exits.hpp
run_case model_looks_up_to_screens \
    'src/timer/model/records.cpp:3: #include "timer/screens/grid.hpp": timer/model may not include timer/screens' \
    timer/model/records.cpp:timer/screens/grid.hpp
run_case session_looks_up_to_screens 'timer/session may not include timer/screens' \
    timer/session/state.hpp:timer/screens/mouse.hpp
run_case journal_looks_beside_to_files 'timer/journal may not include timer/files' \
    timer/journal/journal.cpp:timer/files/save.hpp
run_case archive_looks_beside_to_screens 'timer/archive may not include timer/screens' \
    timer/archive/kept.cpp:timer/screens/screen.hpp
run_case a_folder_that_is_no_floor 'src/timer/extra/ is no floor of the timer' \
    timer/extra/thing.cpp:timer/model/table.hpp
run_case an_include_of_no_floor 'timer/extra/ is no floor of the timer' \
    timer/program/main.cpp:timer/extra/thing.hpp

if [ $failures -ne 0 ]; then
    echo "timer_floors_test: $failures case(s) failed" >&2
    exit 1
fi
echo "timer_floors_test: every case held"
