# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for end-to-end tests of the timer itself, on top of lib.sh:
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_timer.sh"
#   PROGRAM=/absolute/path/to/talvorn2
#   launch_timer DIR TERM [SHELL-LINE]

export LC_ALL=C.UTF-8 # screen columns are characters, not bytes

# Under the sanitizers: the terminal and font libraries keep some memory to the end.
printf 'leak:libtinfo.so\nleak:libncursesw.so\nleak:libfontconfig.so\n' >"$E2E_DIR/lsan.supp"

# launch_timer DIR TERM [SHELL-LINE]: a fresh tmux pane under TERM running the
# program in DIR (after SHELL-LINE, say a ulimit), with its journal in
# DIR/state. DIR/pid holds the pid of the shell that runs it, DIR/stty.before
# and DIR/stty.after the terminal's modes around it, DIR/exit-status its exit
# status once it has ended (wait_for_timer_exit), and "EXITED n" shows after it.
launch_timer() {
    local dir="$1" term="$2" before="${3:-}"
    mkdir -p "$dir"
    rm -f "$dir/exit-status"
    {
        echo "cd '$dir'"
        echo "export LSAN_OPTIONS='suppressions=$E2E_DIR/lsan.supp'"
        echo "export XDG_STATE_HOME='$dir/state'"
        echo "echo \$\$ > '$dir/pid'"
        echo "stty -g > '$dir/stty.before'"
        echo "$before"
        echo "'$PROGRAM'"
        echo "status=\$?"
        echo "stty -g > '$dir/stty.after'"
        echo "echo \$status > '$dir/exit-status.new' && mv '$dir/exit-status.new' '$dir/exit-status'"
        echo "echo \"EXITED \$status\""
        echo "exec sleep 600"
    } >"$dir/run.sh"
    e2e_start "$term" "bash $dir/run.sh"
}

# wait_for_timer_exit DIR [TIMEOUT]: until the timer launched in DIR has ended;
# prints its exit status. Read from a file: on the screen the shell's "Killed"
# line, which holds the program's path, can wrap over the word.
wait_for_timer_exit() {
    wait_until "${2:-$E2E_TIMEOUT}" "the timer in $1 to end" test -s "$1/exit-status"
    cat "$1/exit-status"
}

# timer_pid DIR: the running timer's pid (the child of the shell in DIR/pid).
timer_pid() {
    pgrep -P "$(cat "$1/pid")" -f "$PROGRAM" || fail "the timer is not running"
}

clock_is_running() {
    ! screen_line 4 | grep -qF "00:00.0"
}

# line_matches LINE REGEX: 1-based screen line matches an extended regex.
line_matches() {
    screen_line "$1" | grep -qE -- "$2"
}
