#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real timer as a crew station in a real terminal, against a Redis server
# the test starts itself (its own directory, a loopback port, a password from
# a file, stopped by its pid): the station's stream holds its journal's lines
# after normal running, after the server stopped answering for a while, and
# after the station was killed with SIGKILL and took its race up again. While
# the server is stopped each SPACE shows at once and is journalled at the
# stamp of its arrival, between its key and its showing: nothing on the
# capture path waits on the network. A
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

# timed_space PLACE LINE: SPACE, then the screen read until PLACE shows its
# time on LINE; prints when the key was sent and when the place was seen
# (wall clock, ms). Read without pause, so the figure is the timer's.
timed_space() {
    local place="$1" line="$2" sent seen
    sent="$(date +%s%3N)"
    send_key Space
    until line_matches "$line" "$(printf '%3d' "$place") [0-9]{2}:"; do
        [ $(($(date +%s%3N) - sent)) -lt $((E2E_TIMEOUT * 1000)) ] ||
            fail "place $place never showed its time"
    done
    seen="$(date +%s%3N)"
    echo "$sent $seen"
}

# A press waits for nothing on its way to the screen: far below the
# publisher's 2 s time-out, whatever the machine's load.
SHOWN_WITHIN_MS=1000
presses_shown_at_once() {
    local sent seen
    while read -r sent seen; do
        echo "crew_station: SPACE shown $((seen - sent)) ms after its key, the server stopped"
        [ $((seen - sent)) -lt "$SHOWN_WITHIN_MS" ] ||
            fail "a SPACE took $((seen - sent)) ms to show while the server was stopped"
    done <"$1"
}

# The journal's ARRIVAL lines from the FIRST-th on, their wall-clock
# instants in ms.
arrival_instants() {
    local wall
    journal_lines | awk '$3 == "ARRIVAL" && $4 == "SPACE" { print $1 }' | tail -n +"$1" |
        while read -r wall; do date -d "$wall" +%s%3N; done
}

# arrivals_are_the_presses FILE FIRST: each press of FILE has one ARRIVAL,
# stamped after its key was sent and before it showed (the journal's wall
# clock runs from the monotonic stamps; a few ms for its rounding and the
# two clocks' anchor).
arrivals_are_the_presses() {
    local slack=25 sent seen arrival
    expect_equal "$(arrival_instants "$2" | wc -l)" "$(wc -l <"$1")" "arrivals for the presses"
    paste -d' ' "$1" <(arrival_instants "$2") >"$1.paired"
    while read -r sent seen arrival; do
        [ "$arrival" -ge $((sent - slack)) ] && [ "$arrival" -le $((seen + slack)) ] ||
            fail "an arrival at $arrival is not its press's (sent $sent, shown $seen)"
    done <"$1.paired"
}

# Every TIME is the clock's reading at its arrival's stamp: the start's
# reading plus the stamps' difference, truncated to the tenth.
times_are_their_arrivals() {
    local wrong
    wrong="$(journal_lines | awk '
        $3 == "START" { start = $2; split($5, r, /[:.]/); base = (r[1] * 60 + r[2]) * 10 + r[3] }
        $3 == "ARRIVAL" { arrived[$2] = 1 }
        $3 == "TIME" {
            if (!($2 in arrived)) { print "a TIME without its ARRIVAL: " $0; next }
            t = base + int(($2 - start) / 100000)
            want = sprintf("%02d:%02d.%d", int(t / 600), int(t % 600 / 10), t % 10)
            if ($6 != want) print $0 " should read " want
        }')"
    [ -z "$wrong" ] || fail "times not at their arrivals: $wrong"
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
# Four presses half a second apart while the publisher waits on the stopped
# server (its 2 s command time-out, then a connection that never answers):
# each shows at once, and each is recorded at the stamp of its arrival.
for place in 6 7 8 9; do
    timed_space "$place" $((11 + place)) >>"$E2E_DIR/presses"
    sleep 0.5
done
presses_shown_at_once "$E2E_DIR/presses"
arrivals_are_the_presses "$E2E_DIR/presses" 6
times_are_their_arrivals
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
