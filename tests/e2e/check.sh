#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a real terminal: a short race in which the operator
# misses one SPACE, then `--check` names the place and `--export --repair`
# writes the results file with that runner's time left blank and every later
# runner given back their own time. The operator's lag is kept by watching the
# race clock on the screen: each SPACE when the clock reaches the runner's
# crossing, each bib click a second later.
#
# Usage: check.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"

PROGRAM="${1:?usage: check.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"

# The clock's reading on screen, in tenths.
clock_tenths() {
    local reading
    reading="$(screen_line 4 | grep -oE '[0-9]{2}:[0-9]{2}\.[0-9]' | head -1)"
    [ -n "$reading" ] || return 1
    echo $((10#${reading:0:2} * 600 + 10#${reading:3:2} * 10 + 10#${reading:6:1}))
}
clock_reached() { # TENTHS
    local now
    now="$(clock_tenths)" || return 1
    [ "$now" -ge "$1" ]
}

RACE="$E2E_DIR/race"
launch_timer "$RACE" tmux-256color
wait_for_text "Race Name(Optional):"
send_click 19 50 # * OK *
wait_for_text "ESC-EXIT"
send_click 6 66 # START
wait_until 5 "the clock to run" clock_is_running

# Seven runners 2 s apart; bibs 3, 7, 11, 15, 19, 23 and 2 sit in the first
# grid column, on the line of their number. The 4th runner's SPACE is missed.
bibs=(3 7 11 15 19 23 2)
missed=3
for k in "${!bibs[@]}"; do
    cross=$((20 + 20 * k))
    wait_until 30 "the clock at $cross tenths" clock_reached "$cross"
    [ "$k" -ne "$missed" ] && send_key Space
    wait_until 30 "the clock at $((cross + 10)) tenths" clock_reached $((cross + 10))
    send_click "${bibs[k]}" 2
    wait_until 5 "bib ${bibs[k]} in the results" line_matches $((12 + (k < 9 ? k : 9))) \
        "^.{71}$(printf '%3d %4d' $((k + 1)) "${bibs[k]}")"
done
send_click 6 72 # STOP: the race is over
send_key Escape # leave: a silent save, then the journal goes to the archive
wait_for_text "EXITED 0"

# As recorded: six times against seven bibs, every place from the 4th on wrong.
mapfile -t recorded < <(tr -d '\r' <"$RACE/TALVORN.TXT")
expect_equal "${#recorded[@]}" 7 "lines of the recorded file"
expect_equal "${recorded[6]}" "0002     00 00.0" "the recorded file's last line"

check_out="$(XDG_STATE_HOME="$RACE/state" "$PROGRAM" --check)"
expect_equal "$?" 3 "--check's status"
echo "$check_out"
[[ "$check_out" == "place 4: missing time (bib 0015, "*" there), sure"$'\n'"    lag "* ]] ||
    fail "--check: $check_out"
expect_equal "$(echo "$check_out" | grep -c '^place')" 1 "findings"
echo "$check_out" | grep -qF "a bib came before its SPACE" || fail "--check: $check_out"

(cd "$RACE" && XDG_STATE_HOME="$RACE/state" "$PROGRAM" --export 1 --repair FIXED.TXT >/dev/null) ||
    fail "--export 1 --repair failed"
mapfile -t fixed < <(tr -d '\r' <"$RACE/FIXED.TXT")
time_of() { echo "${1:4}"; }
expected=(
    "0003$(time_of "${recorded[0]}")"
    "0007$(time_of "${recorded[1]}")"
    "0011$(time_of "${recorded[2]}")"
    "0015     00 00.0"
    "0019$(time_of "${recorded[3]}")"
    "0023$(time_of "${recorded[4]}")"
    "0002$(time_of "${recorded[5]}")"
)
expect_equal "$(printf '%s\n' "${fixed[@]}")" "$(printf '%s\n' "${expected[@]}")" "the repaired file"


echo "check e2e: ok"
