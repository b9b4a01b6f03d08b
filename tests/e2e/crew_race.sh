#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A finish crew end to end with the real programs: a redis-server of the
# test's own (its own directory, a loopback port, a password from a file),
# three real timers in real terminals (a "times" primary T1, a "times" backup
# T2, a "bibs" chute recorder C1 typing bibs as digits and Enter), and the
# real desk (talvorn-results --crew), watching from before the first station. A 200-runner race with packs and sprint
# finishes comes from a script: each timer presses with its own reaction and
# a few planted misses and doubles, the chute types the bibs in order. The
# gaps are compressed to keep the race short; a pack's presses still go as
# separate keys.
#
# One fault per run:
#   clean            nothing goes wrong
#   server_lost      the server is killed (SIGKILL) and started again without
#                    its append-only file: the stations resend from their journals
#   server_kept      the same, the server keeping its append-only file
#   station_cut_off  T2 reaches the server through a relay of the test's own,
#                    which is gone for 60 s of the race
#   station_killed   T1 is killed (SIGKILL) mid-race, started again, takes its
#                    race up with "Y" and catches up
#   desk_late        the desk is started only after the last runner
#
# In every run each station's journal holds every key it was sent, its stream
# (and the desk's copy of it) holds exactly its journal, and the desk's merge
# equals the merge of the journals the stations export themselves
# (talvorn2 --export-journal, talvorn-results --merge). The figures of the run
# (SPACE to screen, lines sent, how long until every stream was whole after
# the fault) are printed as "figure:" lines; none of them is asserted.
#
# Usage: crew_race.sh path/to/talvorn2 RUN

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_crew.sh"

PROGRAM="${1:?usage: crew_race.sh path/to/talvorn2 RUN}"
RUN="${2:?usage: crew_race.sh path/to/talvorn2 RUN}"
RESULTS="${TALVORN_RESULTS:?the desk program (talvorn-results) is not given}"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
[ -x "$RESULTS" ] || fail "no desk at $RESULTS"
case "$RUN" in
    clean | server_lost | server_kept | station_cut_off | station_killed | desk_late) ;;
    *) fail "no run named $RUN" ;;
esac
STATIONS="T1 T2 C1"
FIGURES="$E2E_DIR/figures"
: >"$FIGURES"
figure() { echo "figure: $RUN: $*" >>"$FIGURES"; }

# --- The race's script ----------------------------------------------------------
# Crossings in ms after the drivers' start: packs of 1 to 6 runners 0.3 to
# 0.9 s apart, inside a pack 0.15 to 0.5 s, or a sprint finish 0.04 to 0.15 s.
# T1 presses 150-230 ms after a crossing, T2 200-300 ms; each misses three
# runners and presses twice for others (all clear of a pack, where a press
# alone is any merge's guess); C1 types each bib 3 s after its crossing and
# at least 0.25 s after the one before.
RACE_DIR="$E2E_DIR/race"
mkdir -p "$RACE_DIR"
awk -v dir="$RACE_DIR" 'BEGIN {
    srand(20270103)
    runners = 200
    for (b = 1; b <= 333; b++) pool[b] = b
    for (b = 333; b > 1; b--) { j = 1 + int(rand() * b); t = pool[b]; pool[b] = pool[j]; pool[j] = t }
    t = 2000; left = 0
    for (k = 1; k <= runners; k++) {
        if (left == 0) { left = 1 + int(rand() * 6); t += 300 + int(rand() * 600) }
        else if (rand() < 0.3) t += 40 + int(rand() * 110)
        else t += 150 + int(rand() * 350)
        left--
        at[k] = t; bib[k] = pool[k]
        print k, bib[k], at[k] > (dir "/crossings")
    }
    split("30 90 150", t1_miss_from, " "); split("60 120 175", t2_miss_from, " ")
    split("45 135", t1_double_from, " "); split("100", t2_double_from, " ")
    for (i in t1_miss_from) t1_miss[clear(t1_miss_from[i])] = 1
    for (i in t2_miss_from) t2_miss[clear(t2_miss_from[i])] = 1
    for (i in t1_double_from) t1_double[clear(t1_double_from[i])] = 1
    for (i in t2_double_from) t2_double[clear(t2_double_from[i])] = 1
    chute = 0
    for (k = 1; k <= runners; k++) {
        p = at[k] + 150 + int(rand() * 80)
        if (!(k in t1_miss)) print p, "space" > (dir "/T1.presses")
        if (k in t1_double) print p + 120, "space" > (dir "/T1.presses")
        p = at[k] + 200 + int(rand() * 100)
        if (!(k in t2_miss)) print p, "space" > (dir "/T2.presses")
        if (k in t2_double) print p + 110, "space" > (dir "/T2.presses")
        chute = at[k] + 3000 > chute + 250 ? at[k] + 3000 : chute + 250 + int(rand() * 100)
        print chute, "bib", bib[k] > (dir "/C1.events")
    }
    last = at[runners]
    print "last crossing", last > (dir "/summary")
}
# The first runner from k on with 0.4 s clear of both neighbours, not taken yet.
function clear(k) {
    while (k < runners && (at[k] - at[k - 1] < 400 || at[k + 1] - at[k] < 400 || k in taken)) k++
    taken[k] = 1
    return k
}'
for name in T1 T2; do
    sort -n -k1,1 "$RACE_DIR/$name.presses" >"$RACE_DIR/$name.events"
done
# The killed station's driver kills it itself, between two of its keys.
if [ "$RUN" = station_killed ]; then
    echo "25000 kill" | sort -n -m - "$RACE_DIR/T1.events" >"$RACE_DIR/T1.killed"
    mv "$RACE_DIR/T1.killed" "$RACE_DIR/T1.events"
fi
LAST_CROSSING="$(awk '{print $3}' "$RACE_DIR/summary")"

# --- The server, the stations, the desk --------------------------------------
case "$RUN" in
    server_lost | server_kept) start_redis --appendonly yes ;;
    *) start_redis ;;
esac
T2_PORT="$REDIS_PORT"
if [ "$RUN" = station_cut_off ]; then
    start_relay 0
    T2_PORT="$RELAY_PORT"
fi
DESK_DIR="$E2E_DIR/desk"
mkdir -p "$DESK_DIR"
# desk [OPTION]...: the desk in a subshell of its own (it ends in the desk).
desk() {
    cd "$DESK_DIR" || exit 1
    TALVORN_CREW_PASSWORD_FILE="$PASSWORD_FILE" LSAN_OPTIONS="suppressions=$E2E_DIR/lsan.supp" \
        exec "$RESULTS" --crew "redis://127.0.0.1:$REDIS_PORT/$CREW" --merged DESK.TXT "$@"
}
# The desk is set up first, before any station has joined (but in desk_late).
if [ "$RUN" != desk_late ]; then
    desk --watch 2>"$DESK_DIR/desk.log" </dev/null >/dev/null &
    echo $! >"$E2E_DIR/desk.pid"
    wait_until 10 "the desk to wait for the crew" grep -q "waiting for its stations" "$DESK_DIR/desk.log"
fi

start_station T1 times "$REDIS_PORT"
start_station T2 times "$T2_PORT"
start_station C1 bibs "$REDIS_PORT"
for name in $STATIONS; do
    wait_for_station_text "$name" "Race Name(Optional):"
    station_click "$name" 19 50 # OK: bibs 1 to 333
done
for name in $STATIONS; do
    wait_for_station_text "$name" "ESC-EXIT"
    wait_for_station_text "$name" "CREW CONNECTED"
done
clock_runs() { ! station_line "$1" 4 | grep -qF "00:00.0"; }
for name in T1 T2; do
    station_click "$name" 6 66 # START
    wait_until 10 "$name's clock to run" clock_runs "$name"
done
ps -eo args | grep -F -- "$(cat "$PASSWORD_FILE")" | grep -v grep && fail "the password shows in ps"

# --- The race -------------------------------------------------------------------
T0=$(($(now_ms) + 1000))

# time_until_whole WHAT: polls every 0.1 s until each station's stream has
# held its whole journal, and gives the time since WHAT ended as a figure.
time_until_whole() {
    local since pending="$STATIONS" name took="" deadline
    since="$(now_ms)"
    deadline=$((since + 120000))
    while [ -n "$pending" ]; do
        for name in $pending; do
            if stream_is_whole "$name"; then
                took="$took $name $(($(now_ms) - since)) ms"
                pending="$(echo "$pending" | tr ' ' '\n' | grep -vx "$name" | tr '\n' ' ' | sed 's/ *$//')"
            fi
        done
        [ "$(now_ms)" -lt "$deadline" ] || fail "the streams were not whole 120 s after $1 (left: $pending)"
        sleep 0.1
    done
    figure "every stream whole after $1:$took"
}

arrivals() { journal_lines "$1" | grep -c ' ARRIVAL SPACE$'; }

# kill_and_take_up NAME: once every key sent has reached its journal, the
# station is killed outright, started again, and takes its race up with "Y".
kill_and_take_up() {
    local name="$1" pid
    sent_spaces() { wc -l <"$(station_dir "$name")/sent"; }
    keys_arrived() { [ "$(arrivals "$name")" = "$(sent_spaces)" ]; }
    wait_until 10 "$name's keys to reach its journal" keys_arrived
    pid="$(station_pid "$name")" || fail "$name is not running"
    kill -KILL "$pid"
    wait_until 10 "the killed $name to be gone" test ! -e "/proc/$pid"
    local down
    down="$(now_ms)"
    sleep 3 # the operator starting the timer again: the race goes on meanwhile
    start_station "$name" times "$REDIS_PORT"
    wait_for_station_text "$name" "RECOVER UNSAVED RACE?"
    station_key "$name" Y
    wait_for_station_text "$name" "ESC-EXIT"
    figure "$name down for $(($(now_ms) - down)) ms (killed, started, taken up with Y)"
}

# drive NAME: the station's keys at their times; keys due while it is down
# are never sent (the operator cannot press them).
drive() {
    local name="$1" at action bib dir back=0
    dir="$(station_dir "$name")"
    : >"$dir/sent"
    while read -r at action bib; do
        if [ "$action" = kill ]; then
            sleep_until_ms $((T0 + at))
            kill_and_take_up "$name"
            back=$(($(now_ms) - T0))
            time_until_whole "$name was taken up" &
            continue
        fi
        if [ "$at" -lt "$back" ]; then
            echo "$at" >>"$dir/skipped"
            continue
        fi
        sleep_until_ms $((T0 + at))
        if [ "$action" = space ]; then
            station_key "$name" Space
            echo "$at" >>"$dir/sent"
        else
            station_bib "$name" "$bib"
            echo "$bib" >>"$dir/sent"
        fi
    done <"$RACE_DIR/$name.events"
    wait
}

faults() {
    case "$RUN" in
        server_lost | server_kept)
            sleep_until_ms $((T0 + 20000))
            local name held=0
            for name in $STATIONS; do held=$((held + $(stream_count "$name"))); done
            echo "$held" >"$E2E_DIR/held-before-the-kill"
            kill_redis
            sleep_until_ms $((T0 + 30000))
            if [ "$RUN" = server_lost ]; then restart_redis forget; else restart_redis keep; fi
            time_until_whole "the server was started again"
            ;;
        station_cut_off)
            sleep_until_ms $((T0 + 5000))
            stop_relay
            wait_for_station_text T2 "OFFLINE"
            sleep_until_ms $((T0 + 65000))
            t2_behind() { [ "$(stream_count T2)" -lt "$(journal_count T2)" ]; }
            t2_behind || fail "T2's stream was not behind its journal after 60 s cut off"
            start_relay "$RELAY_PORT"
            time_until_whole "T2's relay was started again"
            ;;
    esac
}

drivers=()
for name in $STATIONS; do
    drive "$name" &
    drivers+=($!)
done
faults &
drivers+=($!)
for pid in "${drivers[@]}"; do
    wait "$pid" || fail "a driver of the race failed"
done
figure "race of $(wc -l <"$RACE_DIR/crossings") runners, last crossing $LAST_CROSSING ms after the first key, over in $(($(now_ms) - T0)) ms"

# --- The stations leave, and their journals are checked against their streams --
for name in $STATIONS; do
    station_key "$name" Escape
done
for name in $STATIONS; do
    wait_for_station_text "$name" "EXITED 0"
done

MERGE_DIR="$E2E_DIR/merge"
mkdir -p "$MERGE_DIR"
for name in $STATIONS; do
    dir="$(station_dir "$name")"
    race="$(XDG_STATE_HOME="$dir/state" "$PROGRAM" --races | awk 'NF { last = $1 } END { print last }')"
    XDG_STATE_HOME="$dir/state" "$PROGRAM" --export-journal "$race" "$MERGE_DIR/$name.journal" >/dev/null ||
        fail "$name cannot export race $race's journal"
    exported="$(cat "$MERGE_DIR/$name.journal")"
    stream_holds_the_journal() { [ "$(stream_lines "$name")" = "$exported" ]; }
    wait_until 60 "$name's stream to hold its journal" stream_holds_the_journal
    ids="$(stream_ids "$name")"
    expect_equal "$(echo "$ids" | cut -d- -f1 | sort -u | wc -l)" 1 "the race numbers in $name's stream"
    expect_equal "$(echo "$ids" | cut -d- -f2 | tr '\n' ' ')" "$(seq 1 "$(echo "$ids" | wc -l)" | tr '\n' ' ')" \
        "the line numbers in $name's stream"
    # Every key the station was sent is in its journal, once, as it was sent.
    if [ "$name" = C1 ]; then
        expect_equal "$(grep -o ' BIB SLOT [0-9]* [0-9]*' <<<"$exported" | awk '{ print $4 + 0 }')" \
            "$(cat "$dir/sent")" "the bibs in C1's journal"
    else
        expect_equal "$(grep -c ' ARRIVAL SPACE$' <<<"$exported")" "$(wc -l <"$dir/sent")" \
            "the SPACEs in $name's journal"
        expect_equal "$(grep -c ' TIME SLOT ' <<<"$exported")" "$(wc -l <"$dir/sent")" \
            "the times $name recorded"
    fi
    figure "$name sent $(echo "$ids" | wc -l) lines, $(wc -l <"$dir/sent") keys, $(cat "$dir/skipped" 2>/dev/null | wc -l) keys not sent while it was down"
    if [ -s "$dir/space.trace" ]; then
        od -An -v -t d8 -w40 "$dir/space.trace" | awk '{ print ($5 - $1) / 1000 }' | sort -n >"$dir/space.ms"
        figure "$name SPACE to screen: $(wc -l <"$dir/space.ms") SPACEs traced, median $(awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' "$dir/space.ms") ms, p99 $(awk '{ a[NR] = $1 } END { print a[int(NR * 0.99 + 0.999)] }' "$dir/space.ms") ms, max $(tail -n 1 "$dir/space.ms") ms"
    fi
done
xadd="$(rcli info commandstats | tr -d '\r' | grep '^cmdstat_xadd:' | cut -d, -f1,4,5)"
figure "server: $xadd"
# The fault did what it stands for: the server started again empty got every
# line again, the one that kept its file only what came after; the watching
# desk lost the server and found it again.
lines=0
for name in $STATIONS; do lines=$((lines + $(stream_count "$name"))); done
calls="$(sed 's/^cmdstat_xadd:calls=\([0-9]*\).*/\1/' <<<"$xadd")"
case "$RUN" in
    server_lost) [ "$calls" -ge "$lines" ] || fail "the server started again was sent $calls lines of $lines" ;;
    server_kept) [ "$calls" -le $((lines - $(cat "$E2E_DIR/held-before-the-kill"))) ] ||
        fail "the server that kept its file was sent $calls lines again, of $lines" ;;
esac

# --- The desk's merge equals the merge of the exported journals -----------------
(cd "$MERGE_DIR" && LSAN_OPTIONS="suppressions=$E2E_DIR/lsan.supp" "$RESULTS" --merge --merged FILES.TXT \
    T1=times:T1.journal T2=times:T2.journal C1=bibs:C1.journal 2>"$MERGE_DIR/merge.log") ||
    fail "the merge of the journal files failed: $(cat "$MERGE_DIR/merge.log")"
desk_matches_files() {
    cmp -s "$DESK_DIR/DESK.TXT" "$MERGE_DIR/FILES.TXT" &&
        cmp -s "$DESK_DIR/DESK-conflicts.txt" "$MERGE_DIR/FILES-conflicts.txt"
}
if [ "$RUN" = desk_late ]; then
    (desk 2>"$DESK_DIR/desk.log") || fail "the desk failed: $(cat "$DESK_DIR/desk.log")"
else
    wait_until 60 "the watching desk's merge to equal the merge of the journal files" desk_matches_files
    desk_pid="$(pid_of "$E2E_DIR/desk.pid")"
    kill -TERM "$desk_pid"
    wait "$desk_pid" || fail "the desk ended with status $?"
    rm -f "$E2E_DIR/desk.pid"
fi
case "$RUN" in
    server_lost | server_kept)
        grep -q "working from the copy" "$DESK_DIR/desk.log" && grep -q " again$" "$DESK_DIR/desk.log" ||
            fail "the watching desk never lost the server, or never found it again"
        ;;
esac
desk_matches_files || fail "the desk's merge differs from the files': $(diff "$DESK_DIR/DESK.TXT" "$MERGE_DIR/FILES.TXT" | head -n 20)"
for name in $STATIONS; do
    expect_equal "$(tail -n +2 "$DESK_DIR/crew-$CREW/$name.stream" | cut -d' ' -f2-)" "$(cat "$MERGE_DIR/$name.journal")" \
        "the desk's copy of $name's stream"
done
# The merge used all three: times from the primary, filled from the backup,
# bibs from the chute.
summary="$(head -n 1 "$MERGE_DIR/FILES-conflicts.txt")"
figure "merge: $summary"
grep -q "filled from T2" <<<"$summary" || fail "the merge filled nothing from T2: $summary"
grep -q "bibs from C1" <<<"$summary" || fail "the merge took no bibs from C1: $summary"
right="$(awk 'NR == FNR { bib[$1] = $2; next } { if (substr($0, 1, 4) + 0 == bib[FNR]) n++ } END { print n + 0 }' \
    "$RACE_DIR/crossings" "$MERGE_DIR/FILES.TXT")"
figure "merge: $(wc -l <"$MERGE_DIR/FILES.TXT") places, $right with the bib of the runner who crossed there"
# And with a time a hand on T1 gives the runner who crossed there: T1's clock
# from its START (the journal's wall clock and this script's are both the
# realtime clock), a press 150-300 ms after the crossing on either timer,
# truncated to the tenth. A figure: a time one runner off in a sprint still
# passes, so it is a bound on the places timed wrong.
t1_start="$(date -d "$(awk '$3 == "START" { print $1; exit }' "$MERGE_DIR/T1.journal")" +%s%3N)"
timed="$(awk -v t0="$T0" -v start="$t1_start" 'NR == FNR { at[$1] = $3; next }
    {
        shown = (substr($0, 10, 2) * 60 + substr($0, 13, 2)) * 1000 + substr($0, 16, 1) * 100
        crossed = t0 + at[FNR] - start
        if (shown >= crossed && shown <= crossed + 400) n++
    }
    END { print n + 0 }' "$RACE_DIR/crossings" "$MERGE_DIR/FILES.TXT")"
figure "merge: $timed places with a time a hand gives the runner who crossed there"
cat "$FIGURES"
echo "crew_race $RUN: ok"
