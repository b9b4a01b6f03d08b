#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real terminal backend in a real terminal: drawing, colours, mouse reports,
# keys, resizing, bytes per update, and the terminal given back on every way out
# (Escape, SIGTERM, SIGHUP, a crash), under several TERM types.
#
# Usage: terminal_probe.sh [path/to/talvorn2]; the probe program comes from
# $TALVORN_TERMINAL_PROBE, else from tests/ next to the given binary.

source "$(dirname "$0")/lib.sh"

PROBE="${TALVORN_TERMINAL_PROBE:-}"
if [ -z "$PROBE" ] && [ -n "${1:-}" ]; then
    PROBE="$(dirname "$1")/tests/terminal_probe"
fi
[ -x "$PROBE" ] || fail "no terminal probe program (set TALVORN_TERMINAL_PROBE)"

WORK="$E2E_DIR"

# The pane runs this: a title of its own first, so that its return can be
# seen, then the probe, then the exit status and the terminal modes left behind.
# Under the sanitizers: the terminal libraries keep some memory to the end
# (after a refused terminal type, for one); that is theirs, not ours.
cat >"$WORK/lsan.supp" <<EOF
leak:libtinfo.so
leak:libncursesw.so
EOF
cat >"$WORK/run.sh" <<EOF
export LSAN_OPTIONS="suppressions=$WORK/lsan.supp:\${LSAN_OPTIONS:-}"
printf '\033]2;Before\007'
"$PROBE"
status=\$?
echo "EXITED \$status"
echo "MODES \$(stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|isig|echo)' | xargs)"
exec sleep 600
EOF

now_ms() {
    date +%s%3N
}

probe_pid() {
    screen_text | sed -n 's/^ PID \([0-9][0-9]*\).*/\1/p'
}

# start_probe TERM [VARIABLE=VALUE...]
start_probe() {
    local term="$1"
    shift
    e2e_start "$term" "env $* bash $WORK/run.sh"
}

screen_matches() {
    screen_text | grep -qE -- "$1"
}

# What every way out must leave: the shell's own screen and modes, no mouse
# reports, the cursor shown, the title from before.
expect_restored() {
    local term="$1" status="$2"
    wait_until "$E2E_TIMEOUT" "exit status $status" screen_matches "^EXITED ($status)\$"
    wait_for_text "MODES isig icanon echo"
    screen_lacks "┌──┐" || fail "$term: the probe's screen is still shown"
    expect_equal "$(pane_format '#{alternate_on}')" 0 "$term: alternate screen after exit"
    expect_equal "$(pane_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 00 "$term: mouse modes after exit"
    expect_equal "$(pane_format '#{cursor_flag}')" 1 "$term: cursor shown after exit"
    expect_equal "$(pane_format '#{keypad_cursor_flag}')" 0 "$term: keypad mode after exit"
    expect_equal "$(pane_format '#{pane_title}')" Before "$term: title after exit"
}

# The SGR colour codes in force where TEXT starts on 1-based LINE.
colours_before() {
    screen_colours | sed -n "${1}p" | sed "s/$2.*//"
}

check_drawing() {
    local term="$1"
    wait_for_line 2 " ┌──┐"
    wait_for_line 3 " │  │"
    wait_for_line 4 " └──┘"
    wait_for_line 7 " Probe text"
    expect_equal "$(screen_line 25 | cut -c80)" "#" "$term: last cell of the last line"
    expect_equal "$(pane_format '#{pane_title}')" Talvorn "$term: window title"
    expect_equal "$(pane_format '#{alternate_on}')" 1 "$term: alternate screen"
    expect_equal "$(pane_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 11 "$term: mouse modes"
    expect_equal "$(pane_format '#{cursor_flag}')" 0 "$term: cursor hidden"

    # 0xC0: black on light red; 0x28: dark grey on green; 0xFF: white on white.
    local codes
    codes="$(colours_before 7 'Probe text')"
    grep -qE $'\e\\[(101|48;5;9)m' <<<"$codes" || fail "$term: no light red background: $(cat -v <<<"$codes")"
    grep -qE $'\e\\[(30|38;5;0)m' <<<"$codes" || fail "$term: no black foreground: $(cat -v <<<"$codes")"
    codes="$(colours_before 2 '┌')"
    grep -qE $'\e\\[(42|48;5;2)m' <<<"$codes" || fail "$term: no green background: $(cat -v <<<"$codes")"
    grep -qE $'\e\\[(90|38;5;8)m' <<<"$codes" || fail "$term: no dark grey foreground: $(cat -v <<<"$codes")"
    codes="$(screen_colours | sed -n 9p)"
    grep -qE $'\e\\[(107|48;5;15)m' <<<"$codes" || fail "$term: no white background: $(cat -v <<<"$codes")"
}

check_mouse() {
    local term="$1"
    send_click 5 10
    wait_for_line 20 " MOUSE type=0 line=4 col=9"
    expect_equal "$(screen_line 19)" " MOUSE type=2 line=4 col=9" "$term: press before the release"

    # A drag with the right button, then the middle one pressed on top of it.
    send_press 6 12 right
    send_motion 6 13 right
    send_press 6 13 middle
    send_release 6 13 right
    send_release 6 13 middle
    wait_for_line 20 " MOUSE type=0 line=5 col=12"
    expect_equal "$(screen_line 16)" " MOUSE type=4 line=5 col=11" "$term: right press"
    expect_equal "$(screen_line 17)" " MOUSE type=5 line=5 col=12" "$term: right drag"
    expect_equal "$(screen_line 18)" " MOUSE type=12 line=5 col=12" "$term: middle on top of right"
    expect_equal "$(screen_line 19)" " MOUSE type=8 line=5 col=12" "$term: right released first"

    # Motion alone, then a wheel report, which must be dropped.
    send_motion 1 1
    send_mouse_report $'\e[<64;3;3M'
    send_text "w"
    wait_for_line 20 " KEY Character 119"
    expect_equal "$(screen_line 19)" " MOUSE type=1 line=0 col=0" "$term: motion, wheel dropped"
}

# expect_history WHAT LINE16 LINE17 LINE18 LINE19 LINE20: the last five events.
expect_history() {
    local what="$1" line=16
    shift
    wait_for_line 20 "${5}"
    for expected in "$@"; do
        expect_equal "$(screen_line "$line" | sed 's/ *$//')" "$expected" "$what, line $line"
        line=$((line + 1))
    done
}

check_keys() {
    local term="$1"
    send_key Home End PPage NPage IC
    expect_history "$term keys" " KEY Home" " KEY End" " KEY PageUp" " KEY PageDown" " KEY Insert"
    send_key DC BTab Tab BSpace Enter
    expect_history "$term keys" " KEY Delete" " KEY BackTab" " KEY Tab" " KEY Backspace" " KEY Enter"
    send_key Left Right Up Down F1
    expect_history "$term keys" " KEY Left" " KEY Right" " KEY Up" " KEY Down" " KEY Function 1"
    send_key F5 F10 F12
    send_text "aé"
    expect_history "$term keys" " KEY Function 5" " KEY Function 10" " KEY Function 12" \
        " KEY Character 97" " KEY Character 130"
    # Ctrl-C and SIGINT are ordinary: the probe reads on.
    send_key C-c
    wait_for_line 20 " KEY Character 3"
    kill -INT "$(probe_pid)"
    send_text "z"
    wait_for_line 20 " KEY Character 122"
    expect_equal "$(screen_line 19)" " KEY Character 3" "$term: Ctrl-C as a key"
}

# Ten clock steps (one of them changes two digits) cost under 40 bytes each.
check_update_bytes() {
    local term="$1"
    rm -f "$WORK/out" "$WORK/out.done"
    e2e_tmux pipe-pane -O -t "$E2E_TARGET" "cat > '$WORK/out'; touch '$WORK/out.done'"
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        send_text "t"
        wait_for_text "Clock 00:0$((i / 10)).$((i % 10))"
    done
    e2e_tmux pipe-pane -t "$E2E_TARGET"
    wait_until 5 "the pipe to close" test -e "$WORK/out.done"
    local bytes
    bytes=$(wc -c <"$WORK/out")
    [ "$bytes" -gt 0 ] || fail "$term: nothing sent for the clock steps"
    [ "$bytes" -lt 400 ] || fail "$term: $bytes bytes for ten clock steps: $(cat -v "$WORK/out")"
}

pane_has() {
    [ "$(pane_format "$1")" = "$2" ]
}

check_cursor_and_mouse_switch() {
    local term="$1"
    send_text "c"
    wait_until 5 "the cursor to show" pane_has '#{cursor_flag}' 1
    expect_equal "$(pane_format '#{cursor_y},#{cursor_x}')" "11,7" "$term: cursor position"
    send_text "c"
    wait_until 5 "the cursor to hide" pane_has '#{cursor_flag}' 0
    send_text "m"
    wait_until 5 "mouse reporting off" pane_has '#{mouse_any_flag}#{mouse_sgr_flag}' 00
    send_text "m"
    wait_until 5 "mouse reporting on" pane_has '#{mouse_any_flag}#{mouse_sgr_flag}' 11
}

# Stopped and started again, the terminal comes back whole.
check_restart() {
    local term="$1"
    send_text "r"
    send_click 2 3
    wait_for_line 20 " MOUSE type=0 line=1 col=2"
    check_drawing "$term after a restart"
}

check_resize() {
    local term="$1"
    e2e_tmux resize-window -t e2e -x 60 -y 20
    wait_for_text "Talvorn needs a terminal of at least 80 x 25"
    e2e_tmux resize-window -t e2e -x 100 -y 30
    wait_for_line 2 " ┌──┐"
    wait_for_line 20 " RESIZE"
    # Back to 80 x 25 straight from a larger size, without the notice between:
    # the window is cleared, so every cell must be sent again. A key first, so
    # that the RESIZE on line 20 is this resize's and not the text from before.
    send_text "k"
    wait_for_line 20 " KEY Character 107"
    e2e_tmux resize-window -t e2e -x 80 -y 25
    wait_for_line 20 " RESIZE"
    expect_equal "$(screen_line 2)" " ┌──┐" "$term: the frame redrawn after a resize"
    expect_equal "$(screen_line 7)" " Probe text" "$term: the text redrawn after a resize"
}

# One column short, the screen is hidden under the notice: clicks are dropped
# as they arrive, keys still come through.
check_hidden_screen_takes_no_clicks() {
    local term="$1"
    e2e_tmux resize-window -t e2e -x 79 -y 25
    wait_for_text "Talvorn needs a terminal of at least 80 x 25 - clicks are paused"
    send_click 12 66
    send_text "k"
    e2e_tmux resize-window -t e2e -x 80 -y 25
    wait_for_line 20 " RESIZE"
    expect_equal "$(screen_line 19)" " KEY Character 107" "$term: the key under the notice"
    expect_equal "$(screen_line 18)" " RESIZE" "$term: no click under the notice"
}

# A key pressed while the main loop is blocked is stamped when it arrives,
# not when the loop gets round to it. The block lasts 3 s, so that a key sent
# late on a loaded machine still lands inside it.
check_stamp_at_arrival() {
    local term="$1"
    send_text "b"
    wait_for_line 24 " BLOCKING"
    send_text "x"
    wait_for_line 20 " KEY Character 120"
    local waited
    waited=$(screen_line 25 | sed -n 's/^ WAITED \([0-9][0-9]*\) ms.*/\1/p')
    [ -n "$waited" ] || fail "$term: no WAITED figure"
    [ "$waited" -ge 300 ] || fail "$term: the key pressed during the block waited only $waited ms: stamped when read"
}

full_run() {
    local term="$1"
    start_probe "$term"
    wait_for_text "MOUSE yes"
    check_drawing "$term"
    check_mouse "$term"
    check_keys "$term"
    check_update_bytes "$term"
    check_cursor_and_mouse_switch "$term"
    check_restart "$term"
    check_resize "$term"
    check_hidden_screen_takes_no_clicks "$term"
    check_stamp_at_arrival "$term"
    local started
    started=$(now_ms)
    send_key Escape
    wait_for_text "PROBE END mouse=yes" 5
    local took=$(($(now_ms) - started))
    # A lone Escape ends after 25 ms of silence (the decoder's tests hold that
    # on a driven clock); here only that it is not held for seconds, with room
    # for a loaded machine.
    [ "$took" -lt 3000 ] || fail "$term: Escape took ${took} ms to end the probe"
    expect_restored "$term" 0
    echo "ok: $term: drawing, colours, mouse, keys, bytes per update, cursor, restart, resize, hidden screen, stamps at arrival, Escape"
}

# SIGTERM and SIGHUP ask the program to end (it would save first); a crash
# restores the terminal and dies by its signal.
exit_path() {
    local term="$1" how="$2" status="$3"
    start_probe "$term"
    wait_for_text "MOUSE yes"
    send_click 3 3  # the mouse was in use
    wait_for_line 20 " MOUSE type=0 line=2 col=2"
    case "$how" in
        S | A) send_text "$how" ;;
        *) kill "-$how" "$(probe_pid)" ;;
    esac
    expect_restored "$term $how" "$status"
    echo "ok: $term: terminal restored after $how"
}

for term in xterm-256color tmux-256color screen-256color; do
    full_run "$term"
done

exit_path xterm-256color TERM 15
wait_for_text "PROBE TERMINATED"
exit_path tmux-256color HUP 15
# Under the sanitizers a crash ends with the sanitizer's report and status 1.
exit_path xterm-256color S '139|1'
exit_path tmux-256color A '134|1'
# Every other signal whose default ends the program restores the terminal too.
for sig in QUIT USR1 USR2 ALRM VTALRM PROF SYS TRAP STKFLT PWR XCPU; do
    exit_path xterm-256color "$sig" "$((128 + $(kill -l "$sig")))"
done

# Without a UTF-8 locale the box is drawn all the same.
start_probe xterm-256color LC_ALL=C LANG=C
wait_for_line 2 " ┌──┐"
send_key Escape
expect_restored "xterm-256color LC_ALL=C" 0
echo "ok: xterm-256color: box drawing under LC_ALL=C"

# An unknown terminal type is refused, and the terminal left as it was.
start_probe xterm-256color TERM=no-such-terminal
wait_for_text 'PROBE START FAILED: cannot use the terminal type "no-such-terminal"'
expect_restored "unknown TERM" 2
echo "ok: unknown terminal type refused"

# Terminals without mouse reporting say so.
for term in dumb linux; do
    start_probe "$term"
    wait_for_text "MOUSE no"
    send_key Escape
    wait_for_text "PROBE END mouse=no"
    wait_for_text "EXITED 0"
    echo "ok: $term: no mouse"
done

echo "terminal probe: all checks passed"
