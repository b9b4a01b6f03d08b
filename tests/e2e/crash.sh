#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A race killed with SIGKILL and recovered from its journal by the real
# program in a real terminal; then a loop of kills in the middle of bursts of
# SPACE presses, clicks and corrections, each followed by a recovery that must
# bring back every finish the screen showed at the kill.
#
# Usage: crash.sh path/to/talvorn2 [runs]

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"

PROGRAM="${1:?usage: crash.sh path/to/talvorn2 [runs]}"
RUNS="${2:-${TALVORN_CRASH_RUNS:-50}}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"

# start_timer DIR: the program in DIR with its journal in DIR/state.
start_timer() {
    launch_timer "$1" tmux-256color
}




# The results panel as the screen shows it: lines 12 to 21, columns 60 to 79.
panel() {
    local line text
    for line in $(seq 12 21); do
        text="$(screen_line "$line")"
        echo "${text:59:20}"
    done
}

# The number of the highest place the times column shows (0 when none).
shown_times() {
    panel | cut -c1-3 | grep -E '[0-9]' | tail -n 1 | tr -d ' ' || true
}

# --- Kill -9, answer Y: the same race; kill -9 again, answer N: set-up --------
DIR="$E2E_DIR/race"
start_timer "$DIR"
wait_for_text "Race Name(Optional):"
send_click 19 50
wait_for_text "ESC-EXIT"
send_click 6 66
wait_until 5 "the clock to run" clock_is_running
for bib in 3 7 11; do
    send_key Space
    send_click "$bib" 1
done
send_click 21 54 # Unk3
wait_until 5 "six bibs in the results" line_matches 17 '  6 9999│'
wait_until 5 "three times in the results" line_matches 14 '  3 [0-9]{2}:'
before="$(panel)"
kill -KILL "$(timer_pid "$DIR")"
wait_for_timer_exit "$DIR" >/dev/null
[ -f "$DIR/state/talvorn/race-current.journal" ] || fail "no journal after the kill"

start_timer "$DIR"
wait_for_text "RECOVER UNSAVED RACE?"
wait_for_text "3 TIMES 6 BIBS FROM"
send_click 14 31 # * YES *
wait_for_text "ESC-EXIT"
expect_equal "$(panel)" "$before" "results panel after recovery"
send_click 24 62 # *Save*
wait_for_text "FILE SAVED SUCCESSFULLY"
send_key Enter
wait_for_gone "FILE SAVED SUCCESSFULLY"
lines="$(wc -l <"$DIR/TALVORN.TXT")"
expect_equal "$lines" 6 "lines saved after recovery"
grep -q $'^0003     00 0' "$DIR/TALVORN.TXT" || fail "saved file: $(cat -A "$DIR/TALVORN.TXT")"
kill -KILL "$(timer_pid "$DIR")"
wait_for_timer_exit "$DIR" >/dev/null

start_timer "$DIR"
wait_for_text "RECOVER UNSAVED RACE?"
send_click 14 44 # * NO *
wait_for_text "Race Name(Optional):"
[ ! -e "$DIR/state/talvorn/race-current.journal" ] || fail "the journal was not archived after N"
[ -n "$(ls "$DIR/state/talvorn/archive")" ] || fail "no archived journal"
send_key Escape
expect_equal "$(wait_for_timer_exit "$DIR")" 0 "exit status after Escape"

# --- Kills in the middle of bursts -------------------------------------------
# A burst is sent from a background shell: per runner a SPACE and a bib
# click, and among them STOP and START, a digit change, an unknown runner
# undone and a bib deleted and undone. The loop waits until a random number
# of finishes is on screen, takes the screen and kills the program at once,
# while the burst is still coming. Every time shown then must be at its
# place in the race recovered from the journal on disk (its arrival, or its
# change, was synced before it was drawn).
burst() {
    local i
    for i in $(seq 1 "$1"); do
        send_key Space
        send_click $((1 + i % 25)) $((1 + 4 * (i / 25)))
        case $((i % 7)) in
            2) send_click 6 72 && send_click 6 66 ;; # STOP, START
            4) send_click 4 72 ;;                    # a second up
            5) send_click 19 54 && send_key u ;;     # Unk1, undone
            6) send_click 12 77 right && send_key C-z ;; # a bib deleted, undone
        esac
    done
}

shown_at_least() {
    [ "$(shown_times)" -ge "$1" ] 2>/dev/null
}

# The times column's rows as "place time", e.g. "3 00:12.3".
shown_rows() {
    panel | cut -c1-11 | grep -E '^ *[0-9]+ [0-9]{2}:[0-9]{2}\.[0-9]$' | sed 's/^ *//' || true
}

RANDOM=20261218
kills=0
mid_burst=0
shown_total=0
recovered_total=0
for run in $(seq 1 "$RUNS"); do
    DIR="$E2E_DIR/loop-$run"
    start_timer "$DIR"
    wait_for_text "Race Name(Optional):"
    send_click 19 50
    wait_for_text "ESC-EXIT"
    send_click 6 66
    wait_until 5 "the clock to run" clock_is_running
    presses=$((16 + RANDOM % 24))
    target=$((1 + RANDOM % (presses / 2)))
    burst "$presses" &
    sender=$!
    wait_until 30 "$target finishes on screen" shown_at_least "$target"
    rows="$(shown_rows)"
    still_coming=0
    kill -0 "$sender" 2>/dev/null && still_coming=1
    kill -KILL "$(timer_pid "$DIR")"
    kill "$sender" 2>/dev/null || true
    wait "$sender" 2>/dev/null || true
    wait_for_timer_exit "$DIR" >/dev/null
    kills=$((kills + 1))
    mid_burst=$((mid_burst + still_coming))
    [ -f "$DIR/state/talvorn/race-current.journal" ] || fail "run $run: no journal after the kill"

    start_timer "$DIR"
    wait_for_text "RECOVER UNSAVED RACE?"
    send_click 14 31
    wait_for_text "ESC-EXIT"
    send_click 24 62 # *Save*
    wait_for_text "FILE SAVED SUCCESSFULLY"
    while read -r place time; do
        [ -n "$place" ] || continue
        saved="$(sed -n "${place}p" "$DIR/TALVORN.TXT" | cut -c10-16)"
        expected="$(echo "$time" | tr ':' ' ')"
        shown_total=$((shown_total + 1))
        [ "$saved" = "$expected" ] ||
            fail "run $run: place $place was $time on screen, recovered as '$saved'"
        recovered_total=$((recovered_total + 1))
    done <<<"$rows"
    kill -KILL "$(timer_pid "$DIR")"
    wait_for_timer_exit "$DIR" >/dev/null
done

echo "crash loop: $kills kills, $mid_burst mid-burst, $shown_total finishes shown at the kills, $recovered_total recovered"
echo "crash e2e: ok"
