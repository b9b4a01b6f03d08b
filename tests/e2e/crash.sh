#!/bin/bash
# A race killed with SIGKILL and recovered from its journal by the real
# program in a real terminal; then a loop of kills at random moments of a
# burst of SPACE presses and clicks, each followed by a recovery that must
# bring back every finish the screen showed before the kill.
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
wait_for_text "EXITED"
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
wait_for_text "EXITED"

start_timer "$DIR"
wait_for_text "RECOVER UNSAVED RACE?"
send_click 14 44 # * NO *
wait_for_text "Race Name(Optional):"
[ ! -e "$DIR/state/talvorn/race-current.journal" ] || fail "the journal was not archived after N"
[ -n "$(ls "$DIR/state/talvorn/archive")" ] || fail "no archived journal"
send_key Escape
wait_for_text "EXITED 0"

# --- Kills at random moments during a burst ----------------------------------
RANDOM=20261218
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
    presses=$((5 + RANDOM % 20))
    for i in $(seq 1 "$presses"); do
        send_key Space
        send_click $((1 + i % 25)) $((1 + 4 * (i / 25)))
    done
    # Kill at a random moment: after a random number of polls of the screen.
    polls=$((RANDOM % 6))
    for i in $(seq 0 "$polls"); do
        shown="$(shown_times)"
    done
    shown="$(shown_times)"
    kill -KILL "$(timer_pid "$DIR")"
    wait_for_text "EXITED"
    shown="${shown:-0}"

    start_timer "$DIR"
    if [ "$shown" -gt 0 ]; then
        wait_for_text "RECOVER UNSAVED RACE?"
        send_click 14 31
    else
        wait_until 10 "a question or the set-up screen" bash -c \
            "tmux -S '$E2E_SOCKET' capture-pane -p -t '$E2E_TARGET' | grep -qE 'RECOVER UNSAVED RACE\\?|Race Name'"
        if screen_has "RECOVER UNSAVED RACE?"; then
            send_click 14 31
        else
            send_click 19 50
        fi
    fi
    wait_for_text "ESC-EXIT"
    recovered="$(shown_times)"
    recovered="${recovered:-0}"
    if [ "$recovered" -lt "$shown" ]; then
        fail "run $run: the screen showed $shown times before the kill, recovery gave $recovered"
    fi
    shown_total=$((shown_total + shown))
    recovered_total=$((recovered_total + recovered))
    kill -KILL "$(timer_pid "$DIR")"
    wait_for_text "EXITED"
done

echo "crash loop: $RUNS runs, $shown_total finishes shown before the kills, $recovered_total recovered"
echo "crash e2e: ok"
