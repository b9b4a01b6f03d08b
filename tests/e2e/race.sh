#!/bin/bash
# The real program in a real terminal: one race from the set-up screen to the
# saved results file, and a terminal window closed in the middle of a race.
#
# Usage: race.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 # screen columns are characters, not bytes

PROGRAM="${1:?usage: race.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"

# Under the sanitizers: the terminal and font libraries keep some memory to the end.
printf 'leak:libtinfo.so\nleak:libncursesw.so\nleak:libfontconfig.so\n' >"$E2E_DIR/lsan.supp"

# start_timer DIR: the program in DIR, the pid of the shell that runs it in
# DIR/pid, its exit status shown after it.
start_timer() {
    local dir="$1"
    mkdir -p "$dir"
    {
        echo "cd '$dir'"
        echo "export LSAN_OPTIONS='suppressions=$E2E_DIR/lsan.supp'"
        echo "export XDG_STATE_HOME='$dir/state'"
        echo "echo \$\$ > '$dir/pid'"
        echo "'$PROGRAM'"
        echo "echo \"EXITED \$?\""
        echo "exec sleep 600"
    } >"$dir/run.sh"
    e2e_start tmux-256color "bash $dir/run.sh"
    wait_for_text "Race Name(Optional):"
}

clock_is_running() {
    ! screen_line 4 | grep -qF "00:00.0"
}

# line_matches LINE REGEX: 1-based screen line matches an extended regex.
line_matches() {
    screen_line "$1" | grep -qE -- "$2"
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
send_key Escape # leave: a silent save, then a black screen
wait_for_text "EXITED 0"

expected="$(printf '0005     %s %s\r\n0027     %s %s\r' \
    "${time1:0:2}" "${time1:3:4}" "${time2:0:2}" "${time2:3:4}")"
actual="$(cat "$RACE/TALVORN.TXT")"
expect_equal "$actual" "$expected" "results file"
expect_equal "$(stat -c %s "$RACE/TALVORN.TXT")" 36 "results file size"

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
# The pid file holds the shell's pid; the timer is its child.
timer_pid="$(pgrep -P "$(cat "$HUP/pid")" -f "$PROGRAM")" || fail "the timer is not running"
kill -HUP "$timer_pid"
wait_for_text "EXITED"
[ -f "$HUP/TALVORN.TXT" ] || fail "SIGHUP lost the race: no results file"
grep -qE $'^0005     [0-9]{2} [0-9]{2}\\.[0-9]\r$' "$HUP/TALVORN.TXT" ||
    fail "SIGHUP results: $(cat -A "$HUP/TALVORN.TXT")"

echo "race e2e: ok"
