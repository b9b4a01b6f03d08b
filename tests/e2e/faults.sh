#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program when its surroundings fail mid-race: SIGTERM and SIGHUP
# (the race is saved, the terminal given back as it was), a file size limit
# that a save runs into (FILE SAVE FAILED, the old file whole, the race goes
# on), and the terminal made smaller than 80 x 25 and large again (a notice,
# the race kept, SPACE still recorded).
#
# Usage: faults.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"
export LC_ALL=C.UTF-8

PROGRAM="${1:?usage: faults.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
PROGRAM="$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")" # the runs change directory


# start_timer DIR [SHELL-LINE]: the program in DIR, after SHELL-LINE (say a
# ulimit). The terminal's modes are kept before and after it in DIR/stty.*,
# the shell's pid in DIR/pid, and "EXITED n" shown after it.
start_timer() {
    launch_timer "$1" xterm-256color "${2:-}"
    wait_for_text "Race Name(Optional):"
    send_click 19 50 # * OK *
    wait_for_text "ESC-EXIT"
    send_click 6 66 # START
    wait_until 5 "the clock to run" clock_is_running
}




# expect_terminal_restored DIR WHAT: the modes, the screen and the mouse as
# they were before the program started.
expect_terminal_restored() {
    expect_equal "$(cat "$1/stty.after")" "$(cat "$1/stty.before")" "$2: terminal modes"
    expect_equal "$(pane_format '#{alternate_on}')" 0 "$2: the normal screen"
    expect_equal "$(pane_format '#{mouse_any_flag}')" 0 "$2: mouse reporting"
    expect_equal "$(pane_format '#{cursor_flag}')" 1 "$2: a visible cursor"
}

# --- SIGTERM and SIGHUP in the middle of a race -----------------------------------
for signal in TERM HUP; do
    dir="$E2E_DIR/sig$signal"
    start_timer "$dir"
    send_key Space
    send_click 5 1 # bib 5
    send_key Space
    wait_until 5 "place 2 in the times column" line_matches 13 '│  2 [0-9]{2}:[0-9]{2}\.[0-9]'
    line13="$(screen_line 13)"
    kill -"$signal" "$(timer_pid "$dir")"
    wait_for_timer_exit "$dir" >/dev/null
    expect_terminal_restored "$dir" "SIG$signal"
    grep -qE $'^0005     [0-9]{2} [0-9]{2}\\.[0-9]\r$' "$dir/TALVORN.TXT" ||
        fail "SIG$signal: place 1: $(cat -A "$dir/TALVORN.TXT" 2>&1)"
    expect_equal "$(sed -n 2p "$dir/TALVORN.TXT")" \
        "$(printf '0000     %s %s\r' "${line13:63:2}" "${line13:66:4}")" "SIG$signal: place 2"
done

# --- a save that runs into a file size limit ----------------------------------------
# ulimit -f 1: files of at most 1024 bytes. Five finishes (90 bytes) save;
# sixty more (1170 bytes) do not, and the program must neither die of it
# (SIGXFSZ) nor damage the file saved before.
LIMIT="$E2E_DIR/limit"
start_timer "$LIMIT" "ulimit -f 1"
send_key Space Space Space Space Space
wait_until 5 "place 5" line_matches 16 '│  5 '
send_click 24 62 # *Save*
wait_for_text "FILE SAVED SUCCESSFULLY"
send_key Enter
wait_for_gone "FILE SAVED SUCCESSFULLY"
cp "$LIMIT/TALVORN.TXT" "$E2E_DIR/saved-before"
expect_equal "$(wc -l <"$E2E_DIR/saved-before")" 5 "lines saved within the limit"
spaces=()
for ((i = 0; i < 60; i++)); do spaces+=(Space); done
send_key "${spaces[@]}"
# The race journal runs into the same limit: its line on the timing screen says
# so, with no box that would take a key or a click, and the race goes on.
wait_until 5 "the journal's line" line_matches 8 'RACE JOURNAL NOT WRITTEN$'
wait_until 5 "place 65" line_matches 21 '│ 65 '
send_click 24 62
wait_for_text "FILE SAVE FAILED"
send_key Enter
wait_for_gone "FILE SAVE FAILED"
send_key Space # the race goes on
wait_until 5 "place 66" line_matches 21 '│ 66 '
send_key Escape # the save on leaving fails too: the race stays
wait_for_text "FILE SAVE FAILED"
send_key Enter
wait_for_text "ESC-EXIT"
cmp -s "$LIMIT/TALVORN.TXT" "$E2E_DIR/saved-before" || fail "the file saved before was changed"
leftovers="$(find "$LIMIT" -maxdepth 1 -name '.TALVORN.TXT.*')"
[ -z "$leftovers" ] || fail "a temporary file was left: $leftovers"
kill -TERM "$(timer_pid "$LIMIT")" # its silent save fails as well; the program still ends
expect_equal "$(wait_for_timer_exit "$LIMIT")" 0 "exit status after SIGTERM"
expect_terminal_restored "$LIMIT" "file size limit"
cmp -s "$LIMIT/TALVORN.TXT" "$E2E_DIR/saved-before" || fail "the file saved before was changed"

# --- the terminal made too small and large again -----------------------------------
SMALL="$E2E_DIR/small"
start_timer "$SMALL"
send_key Space
send_click 5 1
wait_until 5 "bib 5 in the results" line_matches 12 '  1    5│'
place=1
for size in 60x20 80x24 79x25 40x10; do
    e2e_tmux resize-window -t e2e -x "${size%x*}" -y "${size#*x}" || fail "cannot resize to $size"
    wait_for_text "Talvorn needs a terminal"
    send_key Space # recorded while the notice is shown
    place=$((place + 1))
    e2e_tmux resize-window -t e2e -x 80 -y 25 || fail "cannot resize back"
    wait_for_text "ESC-EXIT"
    wait_until 5 "place $place after $size" line_matches $((11 + place)) "│ +$place [0-9]{2}:[0-9]{2}\\.[0-9]"
    wait_until 5 "bib 5 kept after $size" line_matches 12 '  1    5│'
done
send_key Escape
expect_equal "$(wait_for_timer_exit "$SMALL")" 0 "exit status after Escape"
expect_equal "$(wc -l <"$SMALL/TALVORN.TXT")" "$place" "lines after the resizes"

echo "faults e2e: ok"
