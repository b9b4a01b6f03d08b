#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real timer as a crew station in a real terminal, against a Redis server
# the test starts itself (its own directory, a loopback port, a password from
# a file, stopped by its pid): the station's stream holds its journal's lines
# after normal running, after the server stopped answering for a while, and
# after the station was killed with SIGKILL and took its race up again. A
# wrong password shows in the mark and the race goes on; a password file
# others can read stops the station before it takes the terminal.
#
# Usage: crew_station.sh path/to/talvorn2

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_timer.sh"

PROGRAM="${1:?usage: crew_station.sh path/to/talvorn2}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
command -v redis-server >/dev/null || fail "redis-server is not installed (scripts/install-deps --test)"

REDIS_DIR="$E2E_DIR/redis"
REDIS_PID=""
mkdir -p "$REDIS_DIR"
stop_redis() {
    if [ -n "$REDIS_PID" ]; then
        kill -CONT "$REDIS_PID" 2>/dev/null || true
        kill -KILL "$REDIS_PID" 2>/dev/null || true
        wait "$REDIS_PID" 2>/dev/null || true
        REDIS_PID=""
    fi
}
# The station goes first, by its pid: one that a closed terminal ends writes
# its log as it goes, into a folder being removed.
stop_station() {
    local pid
    [ -n "${DIR:-}" ] && [ -f "$DIR/pid" ] || return 0
    for pid in $(pgrep -P "$(cat "$DIR/pid")"); do
        kill -KILL "$pid" 2>/dev/null
        wait_until 10 "the station to be gone" test ! -e "/proc/$pid"
    done
}
trap 'stop_station; stop_redis; e2e_cleanup; rm -rf "$E2E_DIR"' EXIT

PASSWORD_FILE="$E2E_DIR/crew.password"
(umask 077 && echo "e2e-crew-$$-$RANDOM" >"$PASSWORD_FILE")
PASSWORD="$(cat "$PASSWORD_FILE")"

# A loopback port nobody holds: redis-server ends at once when it cannot bind.
PORT=""
for try in $(seq 1 50); do
    candidate=$((20000 + (RANDOM * 7 + try) % 40000))
    # A session of its own: were this script's process group orphaned while
    # the server is stopped, the kernel would send the group SIGCONT.
    setsid redis-server --bind 127.0.0.1 --port "$candidate" --dir "$REDIS_DIR" --save "" \
        --appendonly no --requirepass "$PASSWORD" --logfile "$REDIS_DIR/redis.log" &
    REDIS_PID=$!
    for _ in $(seq 1 100); do
        # The server answering must be this one: another test's server may
        # hold the port, and one with no password answers whatever password.
        if REDISCLI_AUTH="$PASSWORD" redis-cli -p "$candidate" info server 2>/dev/null |
            tr -d '\r' | grep -qx "process_id:$REDIS_PID"; then
            PORT="$candidate"
            break 2
        fi
        kill -0 "$REDIS_PID" 2>/dev/null || break
        sleep 0.05
    done
    stop_redis
done
[ -n "$PORT" ] || fail "no redis-server could be started on a loopback port"

rcli() {
    REDISCLI_AUTH="$PASSWORD" redis-cli -p "$PORT" --raw "$@"
}

KEY="talvorn:e2e:station:T1:journal"
DIR="$E2E_DIR/station"

# start_station [NAME=VALUE | -NAME]...: the timer as station T1 of crew e2e,
# in DIR, with those variables set or unset.
start_station() {
    mkdir -p "$DIR"
    {
        echo "cd '$DIR'"
        echo "export LSAN_OPTIONS='suppressions=$E2E_DIR/lsan.supp'"
        echo "export XDG_STATE_HOME='$DIR/state'"
        echo "export TALVORN_CREW_PASSWORD_FILE='$PASSWORD_FILE'"
        for assignment in "$@"; do
            case "$assignment" in
                -*) echo "unset ${assignment#-}" ;;
                *) echo "export $assignment" ;;
            esac
        done
        echo "echo \$\$ > '$DIR/pid'"
        echo "'$PROGRAM' --station T1 --role times --crew redis://127.0.0.1:$PORT/e2e"
        echo "echo \"EXITED \$?\""
        echo "exec sleep 600"
    } >"$DIR/run.sh"
    e2e_start tmux-256color "bash $DIR/run.sh"
}

# The journal's lines, and the stream's lines of its last race.
journal_lines() {
    tr -d '\0' <"$DIR/state/talvorn/race-current.journal"
}
stream_lines() {
    # --raw prints each entry as: id, "race", R, "line", the line.
    rcli XRANGE "$KEY" - + | awk 'NR % 5 == 0'
}
stream_ids() {
    rcli XRANGE "$KEY" - + | awk 'NR % 5 == 1'
}
stream_is_journal() {
    [ "$(stream_lines)" = "$(journal_lines)" ]
}
wait_for_stream() {
    wait_until 20 "the stream to hold the journal's lines ($1)" stream_is_journal
}

spaces() {
    local n
    for n in $(seq 1 "$1"); do send_key Space; done
}

# --- Normal running ----------------------------------------------------------
start_station
wait_for_text "Race Name(Optional):"
send_click 19 50
wait_for_text "ESC-EXIT"
wait_for_text "CREW CONNECTED"
send_click 6 66
wait_until 5 "the clock to run" clock_is_running
spaces 5
wait_until 5 "five times" line_matches 16 '  5 [0-9]{2}:'
wait_for_stream "normal running"
rcli SMEMBERS talvorn:e2e:stations | grep -qx T1 || fail "T1 is not among the crew's stations"
expect_equal "$(rcli HGET talvorn:e2e:station:T1:info role)" times "the station's role"
race="$(stream_ids | head -n 1 | cut -d- -f1)"

# --- The server stops answering: the station goes on, then catches up --------
# The mark counts the lines journalled since the stream's last known line.
in_stream_before_stop="$(journal_lines | wc -l)"
offline_mark_counts_the_new_lines() {
    local behind=$(($(journal_lines | wc -l) - in_stream_before_stop))
    line_matches 1 "OFFLINE $behind BEHIND"
}
kill -STOP "$REDIS_PID"
# As the kernel does to this script's group if it is orphaned meanwhile.
kill -CONT 0
spaces 4
wait_until 5 "nine times" line_matches 20 '  9 [0-9]{2}:'
wait_until 15 "the offline mark to count the lines the stream has not got" \
    offline_mark_counts_the_new_lines
kill -CONT "$REDIS_PID"
wait_for_text "CREW CONNECTED" 15
wait_for_stream "after the stop"

# --- The station is killed, started again, takes its race up -----------------
kill -STOP "$REDIS_PID"
spaces 2
wait_until 5 "eleven times" line_matches 21 ' 11 [0-9]{2}:'
station_pid="$(pgrep -P "$(cat "$DIR/pid")" -f "$PROGRAM")"
kill -KILL "$station_pid"
# The killed program leaves the screen as it was: wait for the process, not a text.
process_gone() { [ ! -e "/proc/$station_pid" ]; }
wait_until 10 "the killed station to be gone" process_gone
kill -CONT "$REDIS_PID"
start_station
wait_for_text "RECOVER UNSAVED RACE?"
send_click 14 31 # * YES *
wait_for_text "ESC-EXIT"
spaces 1
wait_until 5 "twelve times" line_matches 21 ' 12 [0-9]{2}:'
wait_for_stream "after the kill"
expect_equal "$(stream_ids | cut -d- -f1 | sort -u)" "$race" "the race's number after the kill"
ps -eo args | grep -F -- "$PASSWORD" | grep -v grep && fail "the password shows in ps"
send_key Escape
wait_for_text "EXITED 0" 15

# --- A wrong password: said in the mark, and the race goes on ----------------
rm -rf "$DIR"
start_station "-TALVORN_CREW_PASSWORD_FILE" "TALVORN_CREW_PASSWORD=not-the-password"
wait_for_text "Race Name(Optional):"
send_click 19 50
wait_for_text "CREW REFUSED: PASSWORD" 15
send_click 6 66
wait_until 5 "the clock to run" clock_is_running
send_key Space
wait_until 5 "a time" line_matches 12 '  1 [0-9]{2}:'
send_key Escape
wait_for_text "EXITED 0" 15

# --- A password file others can read stops the station before it starts -----
chmod 644 "$PASSWORD_FILE"
rm -rf "$DIR"
start_station
wait_for_text "EXITED 2"
screen_has "talvorn2: crew password file $PASSWORD_FILE" || fail "the refusal does not name the file"
screen_has "chmod 600 $PASSWORD_FILE" || fail "the refusal gives no fix"
echo "crew_station: ok"
