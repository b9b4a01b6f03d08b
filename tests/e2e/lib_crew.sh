# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the crew's end-to-end tests, on top of lib.sh: a password-
# protected redis-server of the test's own, and several stations at once,
# each the real timer in a tmux server of its own (80 x 25), driven by keys
# and clicks and read back from its screen and its state folder.
#
#   source "$(dirname "$0")/lib.sh"
#   source "$(dirname "$0")/lib_crew.sh"
#   start_redis [--appendonly yes]
#   start_station T1 times "$REDIS_PORT"
#   station_key T1 Space
#
# Every process started here is stopped by its pid in crew_cleanup.

export LC_ALL=C.UTF-8 # screen columns are characters, not bytes
printf 'leak:libtinfo.so\nleak:libncursesw.so\nleak:libfontconfig.so\n' >"$E2E_DIR/lsan.supp"

CREW=e2e
REDIS_DIR="$E2E_DIR/redis"
REDIS_PORT=""
PASSWORD_FILE="$E2E_DIR/crew.password"
mkdir -p "$REDIS_DIR"
(umask 077 && echo "e2e-crew-$$-$RANDOM$RANDOM" >"$PASSWORD_FILE")

# Pids live in files: the race's drivers run in subshells of their own and
# restart what they kill.
pid_of() { cat "$1" 2>/dev/null || true; }
stop_pid_file() {
    local pid
    pid="$(pid_of "$1")"
    if [ -n "$pid" ]; then
        kill -CONT "$pid" 2>/dev/null || true
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$1"
    fi
}

station_dir() { echo "$E2E_DIR/$1"; }

crew_cleanup() {
    local socket shell pid
    # The stations go first, by their pids: one that a closed terminal ends
    # writes its log as it goes, into a folder being removed.
    for shell in "$E2E_DIR"/*/shell.pid; do
        [ -f "$shell" ] || continue
        for pid in $(pgrep -P "$(cat "$shell")"); do
            kill -KILL "$pid" 2>/dev/null
            wait_until 10 "a station to be gone" test ! -e "/proc/$pid"
        done
    done
    for socket in "$E2E_DIR"/*/tmux-*.sock; do
        [ -S "$socket" ] && tmux -S "$socket" -f /dev/null kill-server >/dev/null 2>&1
    done
    stop_pid_file "$E2E_DIR/desk.pid"
    stop_pid_file "$E2E_DIR/relay.pid"
    stop_pid_file "$REDIS_DIR/pid"
    wait 2>/dev/null || true
}
trap 'crew_cleanup; rm -rf "$E2E_DIR"' EXIT

# A failure shows every station's screen and the logs around it.
fail() {
    echo "FAIL: $*" >&2
    local dir name
    for dir in "$E2E_DIR"/*/; do
        name="$(basename "$dir")"
        [ -f "$dir/socket" ] || continue
        echo "--- $name's screen ---" >&2
        station_screen "$name" >&2 || true
    done
    for log in "$E2E_DIR/desk/desk.log" "$REDIS_DIR/redis.log"; do
        [ -f "$log" ] && { echo "--- $log (end) ---" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

rcli() {
    REDISCLI_AUTH="$(cat "$PASSWORD_FILE")" redis-cli -p "$REDIS_PORT" --raw "$@"
}

redis_answers() {
    rcli info server 2>/dev/null | tr -d '\r' | grep -qx "process_id:$(pid_of "$REDIS_DIR/pid")"
}

# run_redis PORT: one redis-server on PORT with the password from a config
# file (never on its command line) and the options of start_redis.
run_redis() {
    {
        echo "requirepass $(cat "$PASSWORD_FILE")"
    } >"$REDIS_DIR/redis.conf"
    chmod 600 "$REDIS_DIR/redis.conf"
    # A session of its own, as in crew_station.sh: the kernel's SIGHUP and
    # SIGCONT to an orphaned process group never reach it.
    setsid redis-server "$REDIS_DIR/redis.conf" --bind 127.0.0.1 --port "$1" --dir "$REDIS_DIR" \
        --save "" --appendfsync always "${REDIS_OPTIONS[@]}" \
        --logfile "$REDIS_DIR/redis.log" &
    echo $! >"$REDIS_DIR/pid"
    disown $! # killed on purpose: the shell need not report it
}

# start_redis [OPTION VALUE]...: the server on a free loopback port; the
# server answering must be this one, since another test's may hold the port.
start_redis() {
    REDIS_OPTIONS=(--appendonly no "$@")
    local try candidate
    command -v redis-server >/dev/null || fail "redis-server is not installed (scripts/install-deps --test)"
    for try in $(seq 1 50); do
        candidate=$((20000 + (RANDOM * 7 + try) % 40000))
        REDIS_PORT="$candidate"
        run_redis "$candidate"
        for _ in $(seq 1 100); do
            redis_answers && return 0
            kill -0 "$(pid_of "$REDIS_DIR/pid")" 2>/dev/null || break
            sleep 0.05
        done
        stop_pid_file "$REDIS_DIR/pid"
    done
    fail "no redis-server could be started on a loopback port"
}

kill_redis() {
    local pid
    pid="$(pid_of "$REDIS_DIR/pid")"
    kill -KILL "$pid"
    rm -f "$REDIS_DIR/pid"
    wait_until 10 "the killed server to be gone" test ! -e "/proc/$pid"
}

# restart_redis keep|forget: on the same port, with or without what its
# append-only files hold.
restart_redis() {
    if [ "$1" = forget ]; then
        rm -rf "$REDIS_DIR/appendonlydir" "$REDIS_DIR"/appendonly.aof*
    fi
    run_redis "$REDIS_PORT"
    wait_until 10 "the server to answer again" redis_answers
}

# The relay: a station that reaches the server through it is cut off while
# it is not running. start_relay PORT (0: any free one) sets RELAY_PORT.
start_relay() {
    local relay="${TALVORN_TCP_RELAY:?the relay program (tcp_relay) is not given}"
    rm -f "$E2E_DIR/relay.port"
    "$relay" "$1" "$REDIS_PORT" >"$E2E_DIR/relay.port" 2>>"$E2E_DIR/relay.log" &
    echo $! >"$E2E_DIR/relay.pid"
    wait_until 10 "the relay to listen" test -s "$E2E_DIR/relay.port"
    RELAY_PORT="$(cat "$E2E_DIR/relay.port")"
}
stop_relay() {
    local pid
    pid="$(pid_of "$E2E_DIR/relay.pid")"
    stop_pid_file "$E2E_DIR/relay.pid"
    wait_until 10 "the relay to be gone" test ! -e "/proc/$pid"
}

# --- Stations ----------------------------------------------------------------

station_tmux() {
    local name="$1"
    shift
    tmux -S "$(cat "$(station_dir "$name")/socket")" -f /dev/null "$@"
}
station_screen() { station_tmux "$1" capture-pane -p -J -t s:0.0; }
station_line() { station_tmux "$1" capture-pane -p -t s:0.0 | sed -n "${2}p"; }
station_has() { station_screen "$1" | grep -qF -- "$2"; }
wait_for_station_text() {
    wait_until "${3:-$E2E_TIMEOUT}" "\"$2\" on $1's screen" station_has "$1" "$2"
}
station_key() {
    local name="$1"
    shift
    station_tmux "$name" send-keys -t s:0.0 "$@" || fail "cannot send $* to $name"
}
# A typed bib: its digits, then Enter, in one call.
station_bib() {
    station_tmux "$1" send-keys -t s:0.0 -l -- "$2" \; send-keys -t s:0.0 Enter ||
        fail "cannot type bib $2 on $1"
}
station_click() {
    station_tmux "$1" send-keys -t s:0.0 -l -- "$(printf '\033[<0;%d;%dM\033[<0;%d;%dm' "$3" "$2" "$3" "$2")" ||
        fail "cannot click on $1"
}

# start_station NAME ROLE PORT: the timer as station NAME of the crew, its
# state folder in its own directory, its SPACE trace kept there. Each start
# gets a tmux server of its own (a killed one may hold its socket a moment).
start_station() {
    local name="$1" role="$2" port="$3" dir starts
    dir="$(station_dir "$name")"
    mkdir -p "$dir"
    starts=$(($(cat "$dir/starts" 2>/dev/null || echo 0) + 1))
    echo "$starts" >"$dir/starts"
    if [ -f "$dir/socket" ]; then
        station_tmux "$name" kill-server >/dev/null 2>&1 || true
    fi
    echo "$dir/tmux-$starts.sock" >"$dir/socket"
    {
        echo "cd '$dir'"
        echo "export LSAN_OPTIONS='suppressions=$E2E_DIR/lsan.supp'"
        echo "export XDG_STATE_HOME='$dir/state'"
        echo "export TALVORN_CREW_PASSWORD_FILE='$PASSWORD_FILE'"
        echo "export TALVORN_SPACE_TRACE='$dir/space.trace'"
        echo "echo \$\$ > '$dir/shell.pid'"
        echo "'$PROGRAM' --crew redis://127.0.0.1:$port/$CREW --role $role --station $name"
        echo "echo \"EXITED \$?\""
        echo "exec sleep 600"
    } >"$dir/run.sh"
    start_pane station_tmux "$name" tmux-256color s "bash $dir/run.sh" ||
        fail "cannot start tmux for $name"
}

station_pid() {
    pgrep -P "$(cat "$(station_dir "$1")/shell.pid")" -f "$PROGRAM"
}

# The station's journal of the race in progress, without the zero bytes
# after its last line.
journal_lines() {
    tr -d '\0' <"$(station_dir "$1")/state/talvorn/race-current.journal"
}
journal_count() {
    local file
    file="$(station_dir "$1")/state/talvorn/race-current.journal"
    [ -f "$file" ] || { echo 0; return; }
    tr -d '\0' <"$file" | wc -l
}
stream_key() { echo "talvorn:$CREW:station:$1:journal"; }
# The stream's lines and ids; --raw prints each entry as: id, "race", R,
# "line", the line.
stream_lines() { rcli XRANGE "$(stream_key "$1")" - + | awk 'NR % 5 == 0'; }
stream_ids() { rcli XRANGE "$(stream_key "$1")" - + | awk 'NR % 5 == 1'; }
stream_count() { rcli XLEN "$(stream_key "$1")"; }
# The stream holds the whole journal of the race in progress (cheap enough to poll).
stream_is_whole() {
    local count
    count="$(stream_count "$1")" || return 1
    [ "$count" = "$(journal_count "$1")" ] &&
        [ "$(rcli XREVRANGE "$(stream_key "$1")" + - COUNT 1 | sed -n 5p)" = "$(journal_lines "$1" | tail -n 1)" ]
}

# now_ms: milliseconds of the wall clock, without a fork.
now_ms() {
    local now="${EPOCHREALTIME/[.,]/}"
    echo $((now / 1000))
}
# sleep_until_ms MS: the script's own pacing of its keys.
sleep_until_ms() {
    local wait=$(($1 - $(now_ms)))
    if [ "$wait" -gt 0 ]; then
        sleep "$(printf '%d.%03d' $((wait / 1000)) $((wait % 1000)))"
    fi
}
