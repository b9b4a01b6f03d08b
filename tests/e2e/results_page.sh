#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The race-day results page (amendments, race details, the entry list as a
# spreadsheet exports it) in a real browser (Debian's chromium, headless):
#   - printed to PDF, every table heading and every finisher's name and club
#     is on the paper (read back with pdftotext); each category begins a
#     sheet of its own headed with the race details and the category, and
#     every sheet that holds a table holds its heading row;
#   - in a 390 px wide frame, as on a phone, the page needs no sideways
#     scrolling and no word is broken inside. The page itself has no script:
#     the test wraps it in a page whose script measures the frame and writes
#     the answer into its title.
# The measurements are checked against copies made wrong on purpose.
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

sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox) # chromium's sandbox refuses root
browser() {
    # A home and a profile of its own, so that nothing of the machine's user
    # is touched, and nothing fetched from the network.
    HOME="$scratch/home" timeout 120 chromium --headless "${sandbox[@]}" --disable-gpu \
        --disable-quic --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$scratch/profile" \
        "$@" 2>>"$scratch/browser.log"
}

details=(--title "Cupar 5 2026" --date "1 March 2026" --venue Cupar --distance "8 km")
heading="Cupar 5 2026 1 March 2026, Cupar, 8 km"
categories=("Masters Women 40" "Senior Women" "Masters Men 40" "Senior Men")
"$results" --entries "$race/entries-1252.csv" --amend "$race/amendments.csv" "${details[@]}" \
    -o "$scratch/page.html" "$race/CUPAR5.TXT" 2>/dev/null ||
    fail "talvorn-results did not write the page"

# --- printed ------------------------------------------------------------------
browser --no-pdf-header-footer --print-to-pdf="$scratch/page.pdf" "file://$scratch/page.html" \
    >/dev/null || fail "chromium could not print the page"
[ -s "$scratch/page.pdf" ] || fail "no PDF was printed"
# One line of text, blanks joined, so that a name wrapped in its cell still reads whole.
pdftotext -enc UTF-8 "$scratch/page.pdf" - | tr -s ' \n\t' '   ' >"$scratch/paper.txt"
on_paper() {
    grep -qF -- "$1" "$scratch/paper.txt"
}
for text in "$heading" "Individual results" "Teams" "Not placed" "Amendments applied" \
    "DQ: cut the course, lap 2" "${categories[@]}"; do
    on_paper "$text" || fail "\"$text\" is not on the printed page"
done
# Sheet by sheet: each category's sheet starts a page, headed with the race
# details and the category; no page holds two sheets' headings; every page
# that holds a table holds its heading row.
pages=$(pdfinfo "$scratch/page.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 5 ] || fail "only $pages printed pages for four categories and the rest"
starts=()
for page in $(seq 1 "$pages"); do
    text=$(pdftotext -layout -enc UTF-8 -f "$page" -l "$page" "$scratch/page.pdf" - |
        tr -s ' \n\t\f' '    ' | sed 's/^ *//')
    printf '%s\n' "$text" >"$scratch/page-$page.txt"
    headed=$({ grep -oF -- "$heading" "$scratch/page-$page.txt" || true; } | wc -l)
    [ "$headed" -le 1 ] || fail "page $page holds $headed sheets"
    case "$text" in
    "$heading"*) starts+=("${text#"$heading" }") ;;
    esac
    grep -qE 'Place Bib Name|Place Team Points Runners|Bib Name Club Category Status' \
        "$scratch/page-$page.txt" || fail "page $page holds no table heading: ${text:0:80}"
done
for category in "${categories[@]}"; do
    found=0
    for start in "${starts[@]}"; do
        case "$start" in
        "$category Individual results"*) found=$((found + 1)) ;;
        esac
    done
    [ "$found" -eq 1 ] || fail "the sheet of $category starts $found pages, not one"
done
echo "results_page.sh: $pages pages; each category's sheet starts a page headed \"$heading\" and its category"
# Every name and club of the finishers (columns 3 and 4 of the CSV output).
"$results" --entries "$race/entries.csv" --amend "$race/amendments.csv" -o "$scratch/rows.csv" \
    "$race/CUPAR5.TXT"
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
# probe PAGE: the width the page needs in a 390 px frame and how many words
# of its cells are broken across lines, as "WIDTH n OF m BROKEN k".
probe() {
    cat >"$scratch/probe.html" <<HTML
<!DOCTYPE html><html><head><title>NOT MEASURED</title></head><body style="margin:0">
<iframe id="f" src="$1" style="width:390px;height:800px;border:0"></iframe>
<script>
document.getElementById("f").addEventListener("load", function () {
  var doc = this.contentDocument, d = doc.documentElement, broken = 0;
  var walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (var node; (node = walker.nextNode());) {
    if (!node.parentElement.closest("td,th")) continue;
    var re = /\S+/g, m;
    while ((m = re.exec(node.data))) {
      var range = doc.createRange();
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      var rects = Array.prototype.filter.call(range.getClientRects(),
                                              function (r) { return r.width > 0; });
      var tops = new Set(rects.map(function (r) { return Math.round(r.top); }));
      if (tops.size > 1) broken++;
    }
  }
  document.title = "WIDTH " + d.scrollWidth + " OF " + d.clientWidth + " BROKEN " + broken;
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
whole_words() {
    set -- $1
    [ "$5" = BROKEN ] && [ "$6" -eq 0 ]
}
wide=$(sed 's|<body>|<body><div style="width:600px">too wide</div>|' "$scratch/page.html")
printf '%s\n' "$wide" >"$scratch/wide.html"
measured=$(probe wide.html)
fits "$measured" && fail "the measurement does not see a page that is too wide ($measured)"
sed 's|</style>|td{word-break:break-all}</style>|' "$scratch/page.html" >"$scratch/broken.html"
measured=$(probe broken.html)
whole_words "$measured" && fail "the measurement does not see words broken inside ($measured)"
measured=$(probe page.html)
fits "$measured" || fail "the page needs sideways scrolling at 390 px: $measured"
whole_words "$measured" || fail "words are broken inside at 390 px: $measured"
echo "results_page.sh: at 390 px the page fits with every word whole ($measured)"
