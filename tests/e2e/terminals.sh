#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under each kind of terminal it meets: a short race under
# TERM=xterm-256color, tmux-256color, screen-256color and xterm (8 colours,
# where light backgrounds fall back to their dark twins), and TERM=dumb,
# which has no mouse.
#
# Usage: terminals.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"

PROGRAM="${1:?usage: terminals.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
PROGRAM="$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")" # the runs change directory


# start_timer DIR TERM: the program in DIR under TERM; its exit status is
# shown after it as "EXITED n".
start_timer() {
    launch_timer "$1" "$2"
}



# colour_line LINE: one line of the screen with its SGR sequences.
colour_line() {
    screen_colours | sed -n "${1}p"
}

# short_race TERM: OK, START, two finishers with their bibs, Escape; the
# results file must hold what the panel showed.
short_race() {
    local term="$1" dir="$E2E_DIR/$1"
    start_timer "$dir" "$term"
    wait_for_text "Race Name(Optional):"
    expect_equal "$(pane_format '#{mouse_any_flag}')" 1 "$term: mouse reporting"
    send_click 19 50 # * OK *
    wait_for_text "ESC-EXIT"
    wait_for_line 6 "   6  31  56  81 106 131 156 181 206 231 256 281 306 331        │START│STOP│"
    send_click 6 66 # START
    wait_until 5 "the clock to run under $term" clock_is_running
    send_key Space
    send_click 5 1 # bib 5
    wait_until 5 "bib 5 in the results under $term" line_matches 12 '  1    5│'
    send_key Space
    send_click 2 5 # bib 27
    wait_until 5 "bib 27 in the results under $term" line_matches 13 '  2   27│'

    # The clock digits are black on light red; with 8 colours, on red.
    local clock
    clock="$(colour_line 4)"
    case "$term" in
        xterm)
            [[ "$clock" == *$'\e[41m'* ]] || fail "$term: clock not on red: $(cat -v <<<"$clock")"
            screen_colours | grep -qF $'\e[101m' && fail "$term: a bright background on an 8-colour terminal"
            ;;
        *)
            [[ "$clock" == *$'\e[101m'* ]] || fail "$term: clock not on light red: $(cat -v <<<"$clock")"
            ;;
    esac

    local line12 line13 time1 time2
    line12="$(screen_line 12)"
    line13="$(screen_line 13)"
    time1="${line12:63:7}"
    time2="${line13:63:7}"
    send_key Escape
    wait_for_text "EXITED 0"
    expect_equal "$(pane_format '#{alternate_on}')" 0 "$term: normal screen after the end"
    expect_equal "$(pane_format '#{mouse_any_flag}')" 0 "$term: mouse reporting after the end"
    local expected
    expected="$(printf '0005     %s %s\r\n0027     %s %s\r' \
        "${time1:0:2}" "${time1:3:4}" "${time2:0:2}" "${time2:3:4}")"
    expect_equal "$(cat "$dir/TALVORN.TXT")" "$expected" "$term: results file"
}

for term in xterm-256color tmux-256color screen-256color xterm; do
    short_race "$term"
done

# --- TERM=dumb: no cursor movement, no mouse ---------------------------------------
# It says plainly, in lines of its own before anything is drawn, that it cannot
# show the timer here and what still works. (What it draws next scrolls those
# lines out of a 25-line pane, so they are read from a terminal of script(1).)
NOTICE_DIR="$E2E_DIR/dumb-notice"
mkdir -p "$NOTICE_DIR"
notice="$(cd "$NOTICE_DIR" && printf '\r\033' |
    TERM=dumb XDG_STATE_HOME="$NOTICE_DIR/state" timeout 20 script -qfec "$PROGRAM" /dev/null)" ||
    fail "dumb: the program under script(1) failed"
grep -qF "this terminal (TERM=dumb) cannot move the cursor." <<<"$notice" ||
    fail "dumb: no notice: $notice"
grep -qF "It cannot show the timer, but the keys still work" <<<"$notice" ||
    fail "dumb: the notice does not say the keys work: $notice"

# The timer says so and goes on to the set-up screen, where Escape ends the
# program cleanly, and a race can still be timed with the keyboard: Enter for
# OK and for START, SPACE for each finish, Escape to save and leave. (A dumb
# terminal cannot place the cursor, so its screen is not read here.)
DUMB="$E2E_DIR/dumb"
start_timer "$DUMB" dumb
# It says plainly, in lines of its own, that it cannot show the timer here.
wait_for_text "NO MOUSE FOUND"
expect_equal "$(pane_format '#{mouse_any_flag}')" 0 "dumb: mouse reporting"
send_key Enter
wait_for_gone "NO MOUSE FOUND"
send_key Escape
wait_for_text "EXITED 0"
[ -e "$DUMB/TALVORN.TXT" ] && fail "dumb: a results file without a race"

DUMB_RACE="$E2E_DIR/dumb-race"
start_timer "$DUMB_RACE" dumb
wait_for_text "NO MOUSE FOUND"
send_key Enter # the message
send_key Enter # OK
send_key Enter # START
# The clock must have moved off 00:00.0 before a SPACE counts: wait until a
# second has passed by the harness's own clock, polling the program's output.
start_ms=$(date +%s%3N)
wait_until 5 "a second of race" bash -c "[ \$(( \$(date +%s%3N) - $start_ms )) -ge 1000 ]"
send_key Space
send_key Space
send_key Escape
wait_for_text "EXITED 0"
expect_equal "$(wc -l <"$DUMB_RACE/TALVORN.TXT")" 2 "dumb: finishes timed with the keyboard"
grep -qE $'^0000     00 0[0-9]\\.[0-9]\r$' "$DUMB_RACE/TALVORN.TXT" ||
    fail "dumb: results: $(cat -A "$DUMB_RACE/TALVORN.TXT")"

# SIGTERM and SIGHUP while "NO MOUSE FOUND" waits end the program as cleanly
# as anywhere else: status 0, the message gone, the terminal given back.
for sig in TERM HUP; do
    NOMOUSE="$E2E_DIR/no-mouse-$sig"
    start_timer "$NOMOUSE" linux
    wait_for_text "NO MOUSE FOUND"
    kill "-$sig" "$(timer_pid "$NOMOUSE")"
    wait_for_text "EXITED 0"
    screen_lacks "NO MOUSE FOUND" || fail "linux: the message is still shown after SIG$sig"
    expect_equal "$(pane_format '#{alternate_on}')" 0 "linux: alternate screen after SIG$sig"
done

echo "terminals e2e: ok"
