#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end check of the Debian package. Builds it with cpack from this build
# into a scratch directory, unpacks it with dpkg -x and checks that:
#   - the file name, control fields, Depends and Recommends are right;
#   - lintian finds no error in it;
#   - /usr/share/doc/talvorn holds the copyright (machine-readable), the
#     changelogs, the README and everything its relative links name (docs/,
#     ...), and examples/ with a sample entry list the results desk reads;
#     manual pages are gzipped;
#   - the timer, its second name, the launcher, the manual page, the desktop
#     entry and its icon are where the desktop entry and the manual page say;
#   - desktop-file-validate accepts the desktop entry and man renders the page
#     without a warning;
#   - the unpacked timer answers --version, --help and a bad option;
#   - the launcher opens the right terminal with the right size, in the
#     race folder ($XDG_DOCUMENTS_DIR/Talvorn, else ~/Talvorn).
# Usage: package.sh path/to/build/talvorn2
set -euo pipefail

binary=$(readlink -f "$1")
build_dir=$(dirname "$binary")
source_dir=${TALVORN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-package-XXXXXX")
tmux_socket=$scratch/tmux.sock
cleanup() {
    if [ -S "$tmux_socket" ]; then
        tmux -S "$tmux_socket" kill-server 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

step() { echo "package.sh: $*"; }
fail() {
    echo "package.sh: FAIL: $*" >&2
    exit 1
}
expect_eq() { # what, expected, actual
    [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

for tool in cpack dpkg-deb dpkg desktop-file-validate man lintian; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps --test"
done
[ -f "$build_dir/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build_dir"

# --- build and unpack the package ------------------------------------------

step "building the package with cpack"
# cpack rewrites the build's install_manifest.txt with the package's paths:
# keep the build as it was.
manifest=$build_dir/install_manifest.txt
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$scratch/install_manifest.txt"
fi
restore_manifest() {
    if [ -f "$scratch/install_manifest.txt" ]; then
        cp -p "$scratch/install_manifest.txt" "$manifest"
    else
        rm -f "$manifest"
    fi
}
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    {
        cat "$scratch/cpack.log" >&2
        restore_manifest
        fail "cpack failed"
    }
restore_manifest
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in CMakeCache.txt"
revision=$(sed -n 's/^TALVORN_DEBIAN_REVISION:STRING=//p' "$build_dir/CMakeCache.txt")
[ -n "$revision" ] || fail "no Debian revision in CMakeCache.txt"
arch=$(dpkg --print-architecture)
deb=$scratch/out/talvorn_${version}-${revision}_${arch}.deb
[ -f "$deb" ] || fail "expected $(basename "$deb"), cpack made: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
expect_eq "Package" talvorn "$(field Package)"
expect_eq "Version" "$version-$revision" "$(field Version)"
expect_eq "Architecture" "$arch" "$(field Architecture)"
expect_eq "Section" utils "$(field Section)"
maintainer_form='^Talvorn <[^@>]+@talvorn\.[a-z]+>$'
[[ "$(field Maintainer)" =~ $maintainer_form ]] ||
    fail "Maintainer is not the project's own 'Talvorn <address>': $(field Maintainer)"
case $(field Maintainer) in
*example.* | *.invalid* | *.test\> | *localhost*) fail "Maintainer has no real address: $(field Maintainer)" ;;
esac
[ -n "$(field Description)" ] || fail "no Description"

depends=$(field Depends)
step "Depends: $depends"
for package in libncursesw6 libtinfo6 libpangocairo-1.0-0 libcairo2 libcups2 \
    fonts-liberation2; do
    count=$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -c -x -F -- "$package" || true)
    expect_eq "times $package is in Depends" 1 "$count"
done
# DejaVu is only the box-drawing fallback: recommended, not required.
count=$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -c -x -F -- fonts-dejavu-core || true)
expect_eq "times fonts-dejavu-core is in Depends" 0 "$count"
expect_eq "Recommends" fonts-dejavu-core "$(field Recommends)"

step "lintian"
# Errors fail the test; the warnings accepted are listed in
# packaging/README-install.md..
lintian_status=0
# lintian leaves a temporary file of its own behind (mldbm-elf-*): it goes in the scratch folder.
mkdir -p "$scratch/lintian-tmp"
TMPDIR=$scratch/lintian-tmp lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
    lintian_status=$?
cat "$scratch/lintian.log"
expect_eq "lintian status (errors found)" 0 "$lintian_status"

contents=$(dpkg-deb -c "$deb")
owners=$(awk '{print $2}' <<<"$contents" | sort -u)
expect_eq "owner of every file" root/root "$owners"
outside=$(awk '$6 != "./" && ($6 !~ /^\.\/usr\// || $6 ~ /^\.\/usr\/local\//) {print $6}' <<<"$contents")
expect_eq "paths outside /usr, or in /usr/local" "" "$outside"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# --- files where they are said to be ----------------------------------------

bin=$root/usr/bin
if [ ! -x "$bin/talvorn2" ] || [ -L "$bin/talvorn2" ]; then
    fail "usr/bin/talvorn2 is not an executable file"
fi
expect_eq "usr/bin/talvorn link" talvorn2 "$(readlink "$bin/talvorn")"
[ -x "$bin/talvorn-launch" ] || fail "usr/bin/talvorn-launch is not executable"

desktop=$root/usr/share/applications/talvorn.desktop
[ -f "$desktop" ] || fail "no usr/share/applications/talvorn.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
expect_eq "desktop Name" Talvorn "$(entry Name)"
expect_eq "desktop Type" Application "$(entry Type)"
expect_eq "desktop Terminal" false "$(entry Terminal)"
expect_eq "desktop Icon" talvorn "$(entry Icon)"
[[ ";$(entry Categories)" == *";Utility;"* ]] || fail "Categories lacks Utility: $(entry Categories)"
[[ ";$(entry Categories)" == *";Sports;"* ]] || fail "Categories lacks Sports: $(entry Categories)"
exec_command=$(entry Exec | awk '{print $1}')
[ -x "$bin/$exec_command" ] || fail "Exec=$exec_command is not in usr/bin"
icon=$root/usr/share/icons/hicolor/scalable/apps/$(entry Icon).svg
[ -f "$icon" ] || fail "the icon $(entry Icon) is not in usr/share/icons/hicolor/scalable/apps"
if ! grep -q '<svg' "$icon" || ! grep -q '</svg>' "$icon"; then
    fail "the icon is not an SVG document"
fi

step "desktop-file-validate"
if ! desktop-file-validate "$desktop" >"$scratch/validate.log" 2>&1 ||
    grep -E ': (error|warning):' "$scratch/validate.log"; then
    cat "$scratch/validate.log" >&2
    fail "desktop-file-validate rejects the desktop entry"
fi

doc=$root/usr/share/doc/talvorn
for file in copyright changelog.gz changelog.Debian.gz README.md docs/file-formats.md \
    examples/entries.csv examples/TALVORN.TXT; do
    [ -f "$doc/$file" ] || fail "no usr/share/doc/talvorn/$file"
done
# Every relative link of the packaged README leads to a file in the package, or
# (the licence) to the system's own copy.
links=$(grep -o '\]([^)#]*)' "$doc/README.md" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' | sort -u)
[ -n "$links" ] || fail "no relative link found in the packaged README"
while IFS= read -r link; do
    if [ -L "$doc/$link" ]; then
        target=$(readlink "$doc/$link")
        case $target in
        ../../common-licenses/*) [ -f "/usr/share/common-licenses/${target#../../common-licenses/}" ] ||
            fail "the README's $link leads to $target, which the system lacks" ;;
        *) fail "the README's $link is a link to $target" ;;
        esac
    else
        [ -f "$doc/$link" ] || fail "the packaged README links to $link, which the package lacks"
    fi
done <<<"$links"
# The README's first command of the results desk, on the shipped example.
results_out=$("$root/usr/bin/talvorn-results" --entries "$doc/examples/entries.csv" --teams 2 \
    "$doc/examples/TALVORN.TXT") || fail "talvorn-results does not read the shipped example"
grep -q "Ewan Dunn" <<<"$results_out" || fail "the example's results lack its winner: $results_out"
head -n 1 "$doc/copyright" | grep -q -x -F \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -q -x 'License: GPL-3.0+' "$doc/copyright" || fail "the copyright file names no GPL-3.0+ licence"
gzip -t "$doc/changelog.gz" "$doc/changelog.Debian.gz" || fail "a changelog is not gzip-compressed"
zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q -F "talvorn ($version-$revision)" ||
    fail "changelog.Debian.gz does not begin with this version"

man_dir=$root/usr/share/man/man1
[ -f "$man_dir/talvorn2.1.gz" ] || fail "no usr/share/man/man1/talvorn2.1.gz"
gzip -t "$man_dir/talvorn2.1.gz" || fail "talvorn2.1.gz is not gzip-compressed"
for link in talvorn.1.gz talvorn-launch.1.gz; do
    expect_eq "usr/share/man/man1/$link" talvorn2.1.gz "$(readlink "$man_dir/$link")"
done
if ls "$man_dir" | grep -v '[.]gz$'; then
    fail "a manual page is not compressed"
fi

step "man --warnings"
for page in talvorn2.1.gz talvorn.1.gz; do
    MANWIDTH=80 man --warnings -l "$man_dir/$page" >"$scratch/$page.txt" 2>"$scratch/$page.err" ||
        fail "man cannot render $page"
    if [ -s "$scratch/$page.err" ]; then
        cat "$scratch/$page.err" >&2
        fail "man warns about $page"
    fi
done
grep -q '^TALVORN2(1)' "$scratch/talvorn2.1.gz.txt" || fail "the page is not TALVORN2(1)"
cmp -s "$scratch/talvorn2.1.gz.txt" "$scratch/talvorn.1.gz.txt" || fail "talvorn.1 is not the same page"

# Every installed path that the manual's FILES section names is in the package.
MANWIDTH=250 man -l "$man_dir/talvorn2.1.gz" 2>/dev/null |
    sed -n '/^FILES$/,/^SEE ALSO$/p' | grep -o -E '/usr/(bin|share)/[A-Za-z0-9_./-]+' |
    sed 's/[.]$//' | sort -u >"$scratch/man-files"
[ -s "$scratch/man-files" ] || fail "the manual's FILES section names no installed file"
while IFS= read -r path; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || fail "the manual names $path, which the package lacks"
done <"$scratch/man-files"

# The package ships the timer stripped, as make install does.
if readelf -S "$bin/talvorn2" | grep -q -E '[.](symtab|debug_info)'; then
    fail "usr/bin/talvorn2 is not stripped"
fi

# make install strips the binary as the package does. It writes into a
# staging root of its own, and the build's install manifest is put back.
step "make install into a staging root"
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$scratch/install_manifest.txt"
fi
make -s -C "$source_dir" install BUILD="$build_dir" DESTDIR="$scratch/stage" PREFIX=/usr/local \
    INSTALLED="$scratch/installed-files.txt" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    restore_manifest
    fail "make install failed"
}
restore_manifest
[ -x "$scratch/stage/usr/local/bin/talvorn2" ] || fail "make install wrote no usr/local/bin/talvorn2"
if readelf -S "$scratch/stage/usr/local/bin/talvorn2" | grep -q -E '[.](symtab|debug_info)'; then
    fail "make install left the binary unstripped"
fi

# --- the unpacked timer's command line -------------------------------------

step "command line of the unpacked timer"
run() { # name, arguments...: sets out, err, status
    local name=$1
    shift
    status=0
    "$bin/$name" "$@" >"$scratch/out.txt" 2>"$scratch/err.txt" </dev/null || status=$?
    out=$(cat "$scratch/out.txt")
    err=$(cat "$scratch/err.txt")
}
for name in talvorn2 talvorn; do
    run "$name" --version
    expect_eq "$name --version status" 0 "$status"
    expect_eq "$name --version" "talvorn2 $version" "$out"
    expect_eq "$name --version stderr" "" "$err"

    run "$name" --help
    expect_eq "$name --help status" 0 "$status"
    [[ "$out" == "Usage: $name "* ]] || fail "$name --help does not start with its usage: $out"

    for bad in --bogus -x results.txt; do
        run "$name" "$bad"
        expect_eq "$name $bad status" 2 "$status"
        expect_eq "$name $bad stdout" "" "$out"
        [[ "$err" == *"$bad"* ]] || fail "$name $bad: the error does not name the argument: $err"
    done
done

# --- the launcher -----------------------------------------------------------

step "launcher"
# Each case: the commands on PATH, then the command and arguments the launcher
# must run ("-" when it must find none).
timer=$bin/talvorn2
home=$scratch/home
race_dir=$home/Talvorn
launcher_cases=(
    "x-terminal-emulator xterm|x-terminal-emulator -geometry 80x25 -e $timer"
    "gnome-terminal konsole|gnome-terminal --geometry=80x25 --working-directory=$race_dir -- $timer"
    "konsole xterm|konsole --workdir $race_dir -p TerminalColumns=80 -p TerminalRows=25 -e $timer"
    "xfce4-terminal xterm|xfce4-terminal --geometry=80x25 -x $timer"
    "xterm kitty|xterm -geometry 80x25 -e $timer"
    "kitty alacritty|kitty -o remember_window_size=no -o initial_window_width=80c -o initial_window_height=25c $timer"
    "alacritty foot|alacritty -o window.dimensions.columns=80 -o window.dimensions.lines=25 -e $timer"
    "foot|foot --window-size-chars=80x25 $timer"
    "|-"
    "notify-send|-"
)
fake=$scratch/path
# Puts stand-ins for the given commands on a PATH of their own, beside the few
# tools the launcher uses; each stand-in logs its name, its arguments and the
# folder it was started in.
make_path() {
    rm -rf "$fake" "$scratch/ran" "$scratch/ran-in"
    mkdir -p "$fake"
    for tool in readlink mkdir sed tail; do
        ln -s "$(command -v "$tool")" "$fake/$tool"
    done
    local command
    for command in "$@"; do
        # shellcheck disable=SC2016 # expanded by the stand-in, not here
        printf '#!/bin/sh\nprintf "%%s\\n" "${0##*/} $*" >>"%s"\npwd >>"%s"\n' \
            "$scratch/ran" "$scratch/ran-in" >"$fake/$command"
        chmod +x "$fake/$command"
    done
}
launch() { # sets status
    status=0
    env -i HOME="$home" PATH="$fake" \
        /bin/sh "$bin/talvorn-launch" >"$scratch/out.txt" 2>"$scratch/err.txt" || status=$?
}
for case in "${launcher_cases[@]}"; do
    commands=${case%%|*}
    expected=${case#*|}
    rm -rf "$home"
    mkdir -p "$home"
    # shellcheck disable=SC2086 # the list is split into commands on purpose
    make_path $commands
    launch
    if [ "$expected" = "-" ]; then
        expect_eq "launcher status with [$commands]" 127 "$status"
        grep -q 'no terminal emulator was found' "$scratch/err.txt" ||
            fail "launcher with [$commands] does not say that no terminal was found"
        if [ -n "$commands" ]; then
            grep -q '^notify-send .*Talvorn cannot start' "$scratch/ran" ||
                fail "launcher does not tell the desktop through notify-send"
        fi
    else
        expect_eq "launcher status with [$commands]" 0 "$status"
        expect_eq "launcher with [$commands]" "$expected" "$(cat "$scratch/ran")"
        expect_eq "folder the terminal starts in with [$commands]" "$race_dir" "$(cat "$scratch/ran-in")"
    fi
done

# The race folder: the documents folder's Talvorn, made when missing; the
# home folder's Talvorn when no documents folder is set.
folder_cases=(
    'user-dirs.dirs|XDG_DOCUMENTS_DIR="$HOME/Papers"|HOME/Papers/Talvorn'
    'user-dirs.dirs|XDG_DOCUMENTS_DIR="/ABS/Race Docs"|ABS/Race Docs/Talvorn'
    'user-dirs.dirs|XDG_DESKTOP_DIR="$HOME/Desktop"|HOME/Talvorn'
    'none||HOME/Talvorn'
    'xdg-user-dir|SCRATCH/xdg docs|SCRATCH/xdg docs/Talvorn'
    'xdg-user-dir|HOME|HOME/Talvorn'
)
for case in "${folder_cases[@]}"; do
    IFS='|' read -r source setting expected <<<"$case"
    rm -rf "$home" "$scratch/ABS" "$scratch/xdg docs"
    mkdir -p "$home/.config"
    setting=${setting//\/ABS/$scratch/ABS}
    setting=${setting//SCRATCH/$scratch}
    expected=${expected/#HOME/$home}
    expected=${expected/#ABS/$scratch/ABS}
    expected=${expected/#SCRATCH/$scratch}
    make_path xterm
    case $source in
    user-dirs.dirs)
        printf '# written by xdg-user-dirs-update\n%s\n' "$setting" >"$home/.config/user-dirs.dirs"
        ;;
    xdg-user-dir)
        answer=${setting/#HOME/$home}
        printf '#!/bin/sh\n[ "$1" = DOCUMENTS ] && printf "%%s\\n" "%s"\n' "$answer" >"$fake/xdg-user-dir"
        chmod +x "$fake/xdg-user-dir"
        ;;
    esac
    launch
    expect_eq "launcher status with the folder from [$source $setting]" 0 "$status"
    [ -d "$expected" ] || fail "the launcher did not make the race folder $expected ($source $setting)"
    expect_eq "folder the timer starts in ($source $setting)" "$expected" "$(cat "$scratch/ran-in")"
done

# --- the installed timer in a real terminal ---------------------------------
# >>> TERMINAL CHECK: RUNS ONCE THE TERMINAL BACKEND AND tests/e2e/lib.sh LAND <<<
# Starts the unpacked timer in tmux at 80 x 25, waits for the set-up screen,
# ends it with Escape and checks the exit status and the window title. The
# plain tmux calls below may move onto the helpers of lib.sh.
installed_timer_in_tmux() {
    local lib=$source_dir/tests/e2e/lib.sh
    if [ ! -f "$lib" ]; then
        step "SKIP installed timer in tmux: tests/e2e/lib.sh is absent, so the terminal" \
            "backend and its end-to-end helpers have not landed yet"
        return 0
    fi
    command -v tmux >/dev/null || fail "tmux is missing: run scripts/install-deps --test"
    # shellcheck source=/dev/null
    source "$lib"
    # lib.sh sets its own EXIT trap: this script's scratch folder goes too.
    trap 'e2e_cleanup; rm -rf "$E2E_DIR"; cleanup' EXIT

    step "installed timer in tmux"
    local work=$scratch/race
    mkdir -p "$work"
    local status_file=$scratch/exit-status
    printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$scratch/tmux.conf"
    tmux -S "$tmux_socket" -f "$scratch/tmux.conf" new-session -d -x 80 -y 25 -c "$work" \
        "'$timer'; echo \$? >'$status_file'"

    # Wait for what the screen should show, never for a fixed time.
    local deadline=$((SECONDS + 10))
    until tmux -S "$tmux_socket" capture-pane -p 2>/dev/null | grep -q -F 'Race Name(Optional):'; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the set-up screen did not appear"
        sleep 0.05
    done
    expect_eq "window title" Talvorn "$(tmux -S "$tmux_socket" display-message -p '#{pane_title}')"

    tmux -S "$tmux_socket" send-keys Escape
    deadline=$((SECONDS + 10))
    until [ -s "$status_file" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "Escape did not end the timer"
        sleep 0.05
    done
    expect_eq "exit status after Escape" 0 "$(cat "$status_file")"
}
installed_timer_in_tmux

step "ok"
