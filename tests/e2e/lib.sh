# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers for end-to-end tests: run a program in a private tmux server
# on an 80 x 25 pane and drive it with keys and SGR mouse reports.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start xterm-256color "$program args"   # TERM inside the pane, command line
#   send_click 5 10                            # 1-based line and column
#   wait_for_text "MOUSE type=2"
#   send_key Escape
#   wait_for_exit
#
# Nothing waits a fixed time: every wait polls the pane every 50 ms up to a
# bounded timeout and fails with a dump of the screen. The server has its own
# socket, reads no configuration file and is killed when the script ends;
# $E2E_DIR is scratch space removed then.

set -u

# Scratch space for the test, removed at the end; the tmux sockets live here too.
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/talvorn-e2e.XXXXXX")"
E2E_STARTS=0
E2E_SOCKET="$E2E_DIR/tmux-0.sock"
E2E_TARGET="e2e:0.0"
# Seconds, for every wait unless told, and the least any wait gives: CI runs
# the suite on a loaded machine and again under the sanitizers, where a step
# that takes a second at a quiet desk can take many. A bound is only where a
# wait gives up; no wait here measures how fast anything is.
E2E_TIMEOUT="${E2E_TIMEOUT:-30}"

if ! command -v tmux >/dev/null 2>&1; then
    echo "FAIL: tmux is not installed (scripts/install-deps --test installs it)" >&2
    exit 1
fi

e2e_tmux() {
    tmux -S "$E2E_SOCKET" -f /dev/null "$@"
}

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1 || true
}
trap 'e2e_cleanup; rm -rf "$E2E_DIR"' EXIT

fail() {
    echo "FAIL: $*" >&2
    if e2e_tmux has-session -t e2e >/dev/null 2>&1; then
        echo "--- screen ---" >&2
        e2e_tmux capture-pane -p -t "$E2E_TARGET" >&2 || true
        echo "--------------" >&2
    fi
    exit 1
}

# e2e_start TERM COMMAND: a fresh server with one 80 x 25 pane, no status line,
# TERM set in the pane, running COMMAND (through sh -c). The pane stays after
# the command ends so that its last screen and exit status can be read.
e2e_start() {
    local term="$1" command="$2"
    # Each start gets a server of its own: a server just killed may still
    # hold its socket for a moment.
    e2e_cleanup
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCKET="$E2E_DIR/tmux-$E2E_STARTS.sock"
    start_pane e2e_tmux "$term" e2e "$command" || fail "cannot start tmux for TERM=$term"
}

# A tmux server of its own with one 80 x 25 pane running COMMAND, through
# TMUX (a function that runs tmux on its socket, its first words before ARGS).
# Usage: start_pane TMUX TERM SESSION COMMAND
start_pane() {
    "${@:1:$#-3}" start-server \; \
        set-option -g default-terminal "${@: -3:1}" \; \
        set-option -g status off \; \
        set-option -g remain-on-exit on \; \
        set-option -g history-limit 0 \; \
        new-session -d -s "${@: -2:1}" -x 80 -y 25 "${@: -1}"
}

screen_text() {
    e2e_tmux capture-pane -p -t "$E2E_TARGET"
}

# The screen with colours and attributes as SGR escape sequences.
screen_colours() {
    e2e_tmux capture-pane -p -e -t "$E2E_TARGET"
}

# One 1-based line of the screen.
screen_line() {
    screen_text | sed -n "${1}p"
}

# A tmux format of the pane, e.g. pane_flag '#{mouse_any_flag}'.
pane_format() {
    e2e_tmux display-message -p -t "$E2E_TARGET" "$1"
}

# send_key NAME...: keys by tmux name (Escape, Enter, Space, Tab, BTab, Left,
# Home, PPage, F1, C-c, ...).
send_key() {
    e2e_tmux send-keys -t "$E2E_TARGET" "$@" || fail "cannot send keys $*"
}

# send_text TEXT: typed literally.
send_text() {
    e2e_tmux send-keys -t "$E2E_TARGET" -l -- "$1" || fail "cannot send text $1"
}

# send_mouse_report TEXT: one whole SGR report as one argument, so that tmux
# never sees a piece of it as a command separator.
send_mouse_report() {
    e2e_tmux send-keys -t "$E2E_TARGET" -l -- "$1" || fail "cannot send mouse report"
}

# SGR button number for left (default), middle or right.
sgr_button() {
    case "${1:-left}" in
        left | 1) echo 0 ;;
        middle | 3) echo 1 ;;
        right | 2) echo 2 ;;
        *) return 1 ;;
    esac
}

# sgr_report CODE-OFFSET LINE COL BUTTON FINAL: one report for a 1-based cell.
sgr_report() {
    local button
    button=$(sgr_button "$4") || fail "unknown mouse button $4"
    send_mouse_report "$(printf '\033[<%d;%d;%d%s' $(($1 + button)) "$3" "$2" "$5")"
}

# send_press LINE COL [BUTTON], send_release LINE COL [BUTTON],
# send_motion LINE COL [BUTTON|none]: 1-based cells, as the terminal reports them.
send_press() {
    sgr_report 0 "$1" "$2" "${3:-left}" M
}
send_release() {
    sgr_report 0 "$1" "$2" "${3:-left}" m
}
send_motion() {
    if [ "${3:-none}" = none ]; then
        send_mouse_report "$(printf '\033[<35;%d;%dM' "$2" "$1")"
    else
        sgr_report 32 "$1" "$2" "$3" M
    fi
}

# send_click LINE COL [BUTTON]: a press and its release on one cell.
send_click() {
    send_press "$@"
    send_release "$@"
}

# wait_until TIMEOUT DESCRIPTION COMMAND...: polls COMMAND every 50 ms for
# TIMEOUT whole seconds, and never for less than E2E_TIMEOUT.
wait_until() {
    local timeout="$1" description="$2"
    shift 2
    [ "$timeout" -ge "$E2E_TIMEOUT" ] || timeout="$E2E_TIMEOUT"
    local tries=$((timeout * 20))
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            fail "timed out after ${timeout}s waiting for $description"
        fi
        sleep 0.05
    done
}

# Text searches read the screen with wrapped lines joined: a shell's message
# that holds a long path (the checkout's, the temporary directory's) wraps at
# column 80, and a word cut there is still the word.
screen_joined() {
    e2e_tmux capture-pane -p -J -t "$E2E_TARGET"
}

screen_has() {
    screen_joined | grep -qF -- "$1"
}

screen_lacks() {
    ! screen_joined | grep -qF -- "$1"
}

# wait_for_text TEXT [TIMEOUT]: until TEXT appears anywhere on the screen.
wait_for_text() {
    wait_until "${2:-$E2E_TIMEOUT}" "\"$1\" on the screen" screen_has "$1"
}

# wait_for_line LINE TEXT [TIMEOUT]: until 1-based line LINE reads TEXT
# (trailing blanks ignored).
line_is() {
    [ "$(screen_line "$1" | sed 's/ *$//')" = "$2" ]
}
wait_for_line() {
    wait_until "${3:-$E2E_TIMEOUT}" "line $1 to read \"$2\"" line_is "$1" "$2"
}

# wait_for_gone TEXT [TIMEOUT]: until TEXT is no longer on the screen.
wait_for_gone() {
    wait_until "${2:-$E2E_TIMEOUT}" "\"$1\" to leave the screen" screen_lacks "$1"
}

pane_dead() {
    [ "$(pane_format '#{pane_dead}')" = 1 ]
}

# wait_for_exit [TIMEOUT]: until the pane's command has ended; prints its exit status.
wait_for_exit() {
    wait_until "${1:-$E2E_TIMEOUT}" "the program to end" pane_dead
    pane_format '#{pane_dead_status}'
}

# expect_equal ACTUAL EXPECTED WHAT
expect_equal() {
    if [ "$1" != "$2" ]; then
        fail "$3: expected \"$2\", got \"$1\""
    fi
}
