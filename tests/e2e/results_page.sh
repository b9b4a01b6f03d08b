#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The results page in a real browser (Debian's chromium, headless):
#   - printed to PDF, every table heading and every finisher's name and club
#     is on the paper (read back with pdftotext);
#   - in a 390 px wide frame, as on a phone, the page needs no sideways
#     scrolling. The page itself has no script: the test wraps it in a page
#     whose script measures the frame and writes the answer into its title.
# The measurement is checked against a copy made too wide on purpose.
# Usage: results_page.sh path/to/build/talvorn2 (TALVORN_RESULTS names talvorn-results)
set -euo pipefail

source_dir=${TALVORN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${TALVORN_RESULTS:?TALVORN_RESULTS names the talvorn-results binary}
race="$source_dir/tests/fixtures/results/cupar-5-2026"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-results-page-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "results_page.sh: FAIL: $*" >&2
    exit 1
}
command -v chromium >/dev/null || fail "chromium is not installed (scripts/install-deps installs it)"
command -v pdftotext >/dev/null || fail "pdftotext is not installed (poppler-utils)"

browser() {
    # A home of its own, so that no profile of the machine's user is touched.
    HOME="$scratch/home" timeout 120 chromium --headless --no-sandbox --disable-gpu \
        --no-first-run --user-data-dir="$scratch/profile" "$@" 2>>"$scratch/browser.log"
}

"$results" --entries "$race/entries.csv" --title "Cupar 5 2026" -o "$scratch/page.html" \
    "$race/CUPAR5.TXT" || fail "talvorn-results did not write the page"

# --- printed ------------------------------------------------------------------
browser --no-pdf-header-footer --print-to-pdf="$scratch/page.pdf" "file://$scratch/page.html" \
    >/dev/null || fail "chromium could not print the page"
[ -s "$scratch/page.pdf" ] || fail "no PDF was printed"
# One line of text, blanks joined, so that a name wrapped in its cell still reads whole.
pdftotext -enc UTF-8 "$scratch/page.pdf" - | tr -s ' \n\t' '   ' >"$scratch/paper.txt"
on_paper() {
    grep -qF -- "$1" "$scratch/paper.txt"
}
for heading in "Cupar 5 2026" "Individual results" "Teams: Masters Women 40" \
    "Teams: Senior Women" "Teams: Masters Men 40" "Teams: Senior Men"; do
    on_paper "$heading" || fail "\"$heading\" is not on the printed page"
done
# Every name and club of the finishers (columns 3 and 4 of the CSV output).
"$results" --entries "$race/entries.csv" -o "$scratch/rows.csv" "$race/CUPAR5.TXT"
perl -ne 'next if $. == 1; chomp; my @f;
    push @f, $1 =~ s/^"(.*)"$/$1/sr =~ s/""/"/gr while /\G("(?:[^"]|"")*"|[^,]*)(?:,|$)/g;
    print "$f[2]\n"; print "$f[3]\n" if length $f[3]' "$scratch/rows.csv" | sort -u >"$scratch/texts"
count=0
while IFS= read -r text; do
    on_paper "$text" || fail "\"$text\" is not on the printed page"
    count=$((count + 1))
done <"$scratch/texts"
[ "$count" -gt 150 ] || fail "only $count names were looked for"
echo "results_page.sh: $count names and clubs and every table heading are on the printed page"

# --- 390 px wide --------------------------------------------------------------
# probe PAGE: the width the page needs in a 390 px frame, as "WIDTH n OF m".
probe() {
    cat >"$scratch/probe.html" <<HTML
<!DOCTYPE html><html><head><title>NOT MEASURED</title></head><body style="margin:0">
<iframe id="f" src="$1" style="width:390px;height:800px;border:0"></iframe>
<script>
document.getElementById("f").addEventListener("load", function () {
  var d = this.contentDocument.documentElement;
  document.title = "WIDTH " + d.scrollWidth + " OF " + d.clientWidth;
});
</script></body></html>
HTML
    browser --allow-file-access-from-files --virtual-time-budget=5000 --dump-dom \
        "file://$scratch/probe.html" | sed -n 's|.*<title>\(.*\)</title>.*|\1|p'
}
fits() {
    set -- $1
    [ "$1" = WIDTH ] && [ "$2" -le "$4" ] && [ "$4" -le 390 ] && [ "$4" -ge 360 ]
}
wide=$(sed 's|<body>|<body><div style="width:600px">too wide</div>|' "$scratch/page.html")
printf '%s\n' "$wide" >"$scratch/wide.html"
measured=$(probe wide.html)
fits "$measured" && fail "the measurement does not see a page that is too wide ($measured)"
measured=$(probe page.html)
fits "$measured" || fail "the page needs sideways scrolling at 390 px: $measured"
echo "results_page.sh: at 390 px the page fits ($measured)"
