#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a real terminal: one race from the set-up screen to the
# saved results file, and a terminal window closed in the middle of a race.
#
# Usage: race.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"

PROGRAM="${1:?usage: race.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"


# start_timer DIR: the program in DIR, up to its set-up screen.
start_timer() {
    launch_timer "$1" tmux-256color
    wait_for_text "Race Name(Optional):"
}



# --- One full race -----------------------------------------------------------
RACE="$E2E_DIR/race"
start_timer "$RACE"
expect_equal "$(pane_format '#{pane_title}')" "Talvorn" "window title"

send_click 15 27 # the race name field
send_text "Fife XC"
send_key Enter
wait_for_text "Fife XC"
send_click 19 50 # * OK *
wait_for_text "ESC-EXIT"

send_click 6 66 # START
wait_until 5 "the clock to run" clock_is_running
send_key Space
send_click 5 1 # bib 5: first grid column, line 5
wait_until 5 "bib 5 in the results" line_matches 12 '  1    5│'
send_key Space
send_click 2 5 # bib 27: second grid column, line 2
wait_until 5 "bib 27 in the results" line_matches 13 '  2   27│'

# The times the panel shows are the times the file must hold.
line12="$(screen_line 12)"
line13="$(screen_line 13)"
time1="${line12:63:7}"
time2="${line13:63:7}"
[[ "$time1" =~ ^[0-9]{2}:[0-9]{2}\.[0-9]$ ]] || fail "no time on place 1: '$time1'"
[[ "$time2" =~ ^[0-9]{2}:[0-9]{2}\.[0-9]$ ]] || fail "no time on place 2: '$time2'"

send_click 24 62 # *Save*
wait_for_text "FILE SAVED SUCCESSFULLY"
send_key Enter
wait_for_gone "FILE SAVED SUCCESSFULLY"
send_click 6 72 # STOP: the race is over
send_key Escape # leave: a silent save, then a black screen
wait_for_text "EXITED 0"

expected="$(printf '0005     %s %s\r\n0027     %s %s\r' \
    "${time1:0:2}" "${time1:3:4}" "${time2:0:2}" "${time2:3:4}")"
actual="$(cat "$RACE/TALVORN.TXT")"
expect_equal "$actual" "$expected" "results file"
expect_equal "$(stat -c %s "$RACE/TALVORN.TXT")" 36 "results file size"

# --- The race is kept: listed and written again from its journal --------------
listing="$(XDG_STATE_HOME="$RACE/state" "$PROGRAM" --races)" || fail "--races failed"
echo "$listing" | grep -qE '^ +1  [0-9]{4}-[0-9]{2}-[0-9]{2}  [0-9]{2}:[0-9]{2}  Fife XC +TALVORN\.TXT +2 +2$' ||
    fail "--races: $listing"
# Practice races are kept apart: the real race is not among them.
practice="$(XDG_STATE_HOME="$RACE/state" "$PROGRAM" --practice --races)" ||
    fail "--practice --races failed"
expect_equal "$practice" "No races are kept in $RACE/state/talvorn-practice." "practice races"
EXPORTS="$E2E_DIR/exports"
mkdir -p "$EXPORTS"
(cd "$EXPORTS" && XDG_STATE_HOME="$RACE/state" "$PROGRAM" --export 1 >/dev/null) || fail "--export 1 failed"
cmp -s "$EXPORTS/TALVORN.TXT" "$RACE/TALVORN.TXT" || fail "--export 1: $(cat -A "$EXPORTS/TALVORN.TXT")"
export_status() { # ARGUMENTS...: the exit status of an export in the exports folder
    (cd "$EXPORTS" && XDG_STATE_HOME="$RACE/state" "$PROGRAM" "$@" >/dev/null 2>&1)
    echo $?
}
expect_equal "$(export_status --export 1)" 1 "an export onto a file that is there"
expect_equal "$(export_status --export 1 --force)" 0 "an export with --force"
expect_equal "$(export_status --export 99)" 1 "an export of a race not kept"
expect_equal "$(export_status --export x)" 2 "an export of no race number"

# --- A terminal window closed in the middle of a race -------------------------
HUP="$E2E_DIR/hup"
start_timer "$HUP"
send_click 19 50
wait_for_text "ESC-EXIT"
send_click 6 66
wait_until 5 "the clock to run" clock_is_running
send_key Space
send_click 5 1
wait_until 5 "bib 5 in the results" line_matches 12 '  1    5│'
kill -HUP "$(timer_pid "$HUP")"
wait_for_text "EXITED"
[ -f "$HUP/TALVORN.TXT" ] || fail "SIGHUP lost the race: no results file"
grep -qE $'^0005     [0-9]{2} [0-9]{2}\\.[0-9]\r$' "$HUP/TALVORN.TXT" ||
    fail "SIGHUP results: $(cat -A "$HUP/TALVORN.TXT")"

echo "race e2e: ok"
