#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real race replayed through the real program in a real terminal: for each
# finisher of the Giffordtown 2025 log, the stopped clock is set to the finish
# time by clicking its digits, SPACE records it and a click on the bib gives it
# its runner. *Save* then writes the results file, which must hold the log line
# by line.
#
# Usage: replay.sh path/to/talvorn2   (TALVORN_SOURCE_DIR locates the fixtures)

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"
export LC_ALL=C.UTF-8

PROGRAM="${1:?usage: replay.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
PROGRAM="$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")" # the run changes directory
SOURCE_DIR="${TALVORN_SOURCE_DIR:-$(dirname "$0")/../..}"
LOG="$SOURCE_DIR/tests/fixtures/races/giffordtown-2025.tsv"
[ -f "$LOG" ] || fail "no race log at $LOG"


RACE="$E2E_DIR/race"
launch_timer "$RACE" xterm-256color
wait_for_text "Race Name(Optional):"
send_click 19 50 # * OK *
wait_for_text "ESC-EXIT"

# What is typed next, gathered for one send-keys: SGR reports and SPACEs.
pending=()
click() { # LINE COLUMN SGR-BUTTON
    pending+=("$(printf '\033[<%d;%d;%dM' "$3" "$2" "$1")" "$(printf '\033[<%d;%d;%dm' "$3" "$2" "$1")")
}
flush() {
    [ ${#pending[@]} -eq 0 ] && return
    send_mouse_report_batch "${pending[@]}"
    pending=()
}
send_mouse_report_batch() {
    e2e_tmux send-keys -t "$E2E_TARGET" -l -- "$@" || fail "cannot send input"
}

# The clock shows minutes and seconds as four digits (tenths stay 0 on a
# stopped clock that is only set by hand). A left click raises a digit, a
# right click lowers it; a tens digit runs 0 to 5 and wraps, so it is only
# ever raised.
shown=(0 0 0 0) # minutes tens, minutes units, seconds tens, seconds units
columns=(68 69 71 72)
set_clock() { # MINUTES SECONDS
    local want=($(($1 / 10)) $(($1 % 10)) $(($2 / 10)) $(($2 % 10)))
    local i n
    for i in 0 1 2 3; do
        if [ $((i % 2)) -eq 0 ]; then
            for ((n = (want[i] - shown[i] + 6) % 6; n > 0; n--)); do click 4 "${columns[i]}" 0; done
        else
            n=$(((want[i] - shown[i] + 10) % 10))
            if [ "$n" -le 5 ]; then
                for (( ; n > 0; n--)); do click 4 "${columns[i]}" 0; done
            else
                for ((n = 10 - n; n > 0; n--)); do click 4 "${columns[i]}" 2; done
            fi
        fi
        shown[i]=${want[i]}
    done
}

# The bibs column shows place N with its bib on this line once N is the newest.
bibs_column_shows() { # PLACE BIB
    local text
    text="$(screen_line $(($1 <= 10 ? 11 + $1 : 21)))"
    [ "${text:71:8}" = "$(printf '%3d %4d' "$1" "$2")" ]
}

bibs=()
times=()
place=0
while IFS=$'\t' read -r bib time || [ -n "$bib" ]; do
    [ -z "$bib" ] && continue
    minutes="${time%%:*}"
    seconds="${time#*:}"
    set_clock $((10#$minutes)) $((10#$seconds))
    pending+=(" ")
    k=$((10#$bib))
    click $(((k - 1) % 25 + 1)) $((4 * ((k - 1) / 25) + 4)) 0
    place=$((place + 1))
    bibs+=("$k")
    times+=("$(printf '%02d %02d.0' $((10#$minutes)) $((10#$seconds)))")
    # Every tenth finisher, wait for the program to have taken it all in.
    if [ $((place % 10)) -eq 0 ]; then
        flush
        wait_until 10 "place $place with bib $k" bibs_column_shows "$place" "$k"
    fi
done <"$LOG"
flush
wait_until 10 "place $place with bib $k" bibs_column_shows "$place" "$k"

send_click 24 62 # *Save*
wait_for_text "FILE SAVED SUCCESSFULLY"
send_key Enter
wait_for_gone "FILE SAVED SUCCESSFULLY"
send_key Escape
wait_for_text "EXITED 0"

[ -f "$RACE/TALVORN.TXT" ] || fail "no results file"
mapfile -t saved < <(tr -d '\r' <"$RACE/TALVORN.TXT")
expect_equal "${#saved[@]}" "$place" "lines in the results file"
for ((i = 0; i < place; i++)); do
    expect_equal "${saved[i]}" "$(printf '%04d     %s' "${bibs[i]}" "${times[i]}")" "place $((i + 1))"
done
expect_equal "$(wc -c <"$RACE/TALVORN.TXT")" $((place * 18)) "results file size"

echo "replay e2e: $place finishes replayed: ok"
