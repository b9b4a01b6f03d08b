#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make run` installs and builds only what running the timer needs, and starts
# it in races/ of the checkout; `make test` installs the test tools too.
#   - the build set of scripts/install-deps holds no test tool, and the test
#     set holds them;
#   - `make run` configures a build directory of its own without the tests,
#     builds the timer alone and starts it in races/, which git ignores;
#   - `make test` and the other test targets install the test set.
# Usage: make_run.sh path/to/build/talvorn2   (TALVORN_SOURCE_DIR: the checkout)
set -euo pipefail

source_dir=${TALVORN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-make-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "make_run.sh: FAIL: $*" >&2
    exit 1
}

build_set=$("$source_dir/scripts/install-deps" --list)
test_set=$("$source_dir/scripts/install-deps" --list --test)
[ -n "$build_set" ] || fail "install-deps lists no build package"
for tool in googletest libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev \
    lintian chromium cups tmux; do
    if grep -q -x -F -- "$tool" <<<"$build_set"; then
        fail "$tool is in what make run installs"
    fi
    grep -q -x -F -- "$tool" <<<"$test_set" || fail "$tool is not in the test set"
done
for needed in make build-essential cmake libncurses-dev libcairo2-dev libpango1.0-dev libcups2-dev \
    libpaper-dev fonts-liberation2; do
    grep -q -x -F -- "$needed" <<<"$build_set" || fail "$needed is not in what make run installs"
done
# This test itself runs git.
grep -q -x -F -- git <<<"$test_set" || fail "git is not in the test set"
while IFS= read -r package; do
    grep -q -x -F -- "$package" <<<"$test_set" || fail "the test set lacks the build package $package"
done <<<"$build_set"

# What make would do, in a build directory of the test's own.
commands=$(make -n -C "$source_dir" run RUN_BUILD="$scratch/run-build" JOBS=2)
expect() { # what, fixed text
    grep -q -F -- "$2" <<<"$commands" || fail "make run does not $1 ($2):"$'\n'"$commands"
}
expect "install the build set" "scripts/install-deps"
if grep -q -F -- "install-deps --test" <<<"$commands"; then
    fail "make run installs the test set"
fi
expect "configure without the tests" "-B $scratch/run-build -DTALVORN_TESTS=OFF"
expect "build the timer alone" "--target talvorn2"
expect "start the timer in races/" "cd races && \"$scratch/run-build/talvorn2\""
git -C "$source_dir" check-ignore -q races/TALVORN.TXT || fail "git does not ignore races/"

for target in test test-asan bench fuzz; do
    # Captured first: grep -q would end the pipe early and make's SIGPIPE
    # would fail the pipeline now and then.
    planned=$(make -n -C "$source_dir" "$target" BUILD="$scratch/build" SAN_BUILD="$scratch/asan" \
        BENCH_BUILD="$scratch/bench" FUZZ_BUILD="$scratch/fuzz" JOBS=2)
    grep -q -F -- "scripts/install-deps --test" <<<"$planned" ||
        fail "make $target does not install the test set"
done
# A user who is not root, on a machine without sudo: told what to install and
# how, and nothing is tried. The PATH holds only what the script may use.
fake_bin="$scratch/no-sudo-bin"
mkdir -p "$fake_bin"
printf '#!/bin/sh\necho 1000\n' >"$fake_bin/id"
printf '#!/bin/sh\nexit 1\n' >"$fake_bin/dpkg-query"
chmod +x "$fake_bin/id" "$fake_bin/dpkg-query"
for tool in grep; do ln -s "$(command -v "$tool")" "$fake_bin/$tool"; done
set +e
told=$(PATH="$fake_bin" "$BASH" "$source_dir/scripts/install-deps" 2>&1)
status=$?
set -e
[ "$status" -ne 0 ] || fail "install-deps without root or sudo did not stop:"$'\n'"$told"
grep -q -F -- "apt-get install" <<<"$told" || fail "install-deps names no command:"$'\n'"$told"
grep -q -w -F -- "libncurses-dev" <<<"$told" || fail "install-deps names no package:"$'\n'"$told"
if grep -q -F -- "sudo: command not found" <<<"$told"; then
    fail "install-deps called a missing sudo:"$'\n'"$told"
fi

echo "make_run.sh: ok"
