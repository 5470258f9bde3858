#!/bin/sh
# Times every user-facing step of the program at the generated scales and prints one table.
#
#   bench/run_benchmarks.sh [--runs N] [--scales "M L"] [--build DIR] [--no-build]
#
# Each figure is the median of N runs (default 5): the first start (database built from the CSV
# files) and a later start, both to the first event-loop tick as the program's own timing line
# reports it; the peak resident memory of a later start; and, in one further session, N month
# range or highlight changes, 2N clicks on the Ledger MS drop-down (untick, tick), N category
# overrides set and N cleared, N ledger assignments made and N cleared, and N exports.
# The program runs offscreen in a scratch folder below /tmp, never in the repository.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=5
scales="M L"
build="$repo/build-bench"
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    *) echo "usage: $0 [--runs N] [--scales \"M L\"] [--build DIR] [--no-build]" >&2; exit 2 ;;
  esac
done

if [ "$do_build" -eq 1 ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANTA_BUILD_BENCH=ON \
    -DCORVANTA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j6 --target corvanta_session >/dev/null
fi
session="$build/bench/corvanta_session"
[ -x "$session" ] || { echo "no $session; build it or drop --no-build" >&2; exit 1; }

data_root=${CORVANTA_BENCH_DATA:-/tmp/corvanta-bench-data}
generator="$repo/tools/generate_data.py"
stamp=$(sha256sum "$generator" | cut -d' ' -f1)
scratch=$(mktemp -d /tmp/corvanta-bench-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -m 700 "$scratch/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime"

# The data of a scale, generated again when the generator changed since it was written.
data_of() {
  dir="$data_root/$1"
  if [ ! -f "$dir/contractsbilling.csv" ] || [ "$(cat "$dir/generator.sha256" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$dir"
    echo "generating $1 data into $dir ..." >&2
    /usr/bin/python3 "$generator" --scale "$1" --out "$dir" >&2
    echo "$stamp" >"$dir/generator.sha256"
  fi
  echo "$dir"
}

tick() { sed -n 's/^\[timing\] first event-loop tick[^0-9]*\([0-9.]*\) ms TOTAL.*/\1/p'; }
rss() { sed -n 's/^\[session\] peak_rss_kb //p'; }

results="$scratch/results"
: >"$results"
for scale in $scales; do
  data=$(data_of "$scale")
  work="$scratch/$scale"
  mkdir -p "$work/data_source"
  for f in ledger.csv contracts.csv contractsbilling.csv; do ln -s "$data/$f" "$work/data_source/$f"; done
  cd "$work"
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -f data_source/mrr_data.db
    out=$("$session" start 2>/dev/null)
    echo "$scale first_start $(echo "$out" | tick)" >>"$results"
    i=$((i + 1))
  done
  i=0
  while [ "$i" -lt "$runs" ]; do
    out=$("$session" start 2>/dev/null)
    echo "$scale later_start $(echo "$out" | tick)" >>"$results"
    echo "$scale peak_rss_kb $(echo "$out" | rss)" >>"$results"
    i=$((i + 1))
  done
  "$session" gestures "$runs" 2>/dev/null | sed -n "s/^\[session\] \([a-z_]*\) \([0-9.]*\)$/$scale \1 \2/p" |
    grep -v peak_rss_kb >>"$results"
  cd "$repo"
done

/usr/bin/python3 - "$results" "$runs" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    scale, step, value = line.split()
    rows.setdefault((scale, step), []).append(float(value))
steps = [("first_start", "first start, ingestion included (ms)", 6000),
         ("later_start", "later start (ms)", 3000),
         ("update_views", "update_views: month range or highlight (ms)", 300),
         ("dropdown_toggle", "drop-down toggle, Ledger MS (ms)", 200),
         ("ledger_assignment", "ledger assignment and refresh (ms)", 1000),
         ("category_override", "category override and refresh (ms)", 300),
         ("export", "export (ms)", 5000),
         ("peak_rss_kb", "peak resident memory, later start (MB)", 1536)]
scales = sorted({s for s, _ in rows}, key=lambda s: "SML".find(s))
def median(scale, step):
    values = rows.get((scale, step))
    if not values:
        return None
    m = statistics.median(values)
    return m / 1024 if step == "peak_rss_kb" else m
head = "| step | " + " | ".join(scales) + " | L/M | target at L |"
print(f"Medians of {sys.argv[2]} runs each.")
print(head)
print("|" + "---|" * (head.count("|") - 1))
for step, label, target in steps:
    cells = [median(s, step) for s in scales]
    shown = ["–" if c is None else f"{c:,.0f}" for c in cells]
    m, l = median("M", step), median("L", step)
    ratio = f"{l / m:.1f}" if m and l else "–"
    verdict = "" if l is None else (" ✓" if l < target else " ✗")
    print(f"| {label} | " + " | ".join(shown) + f" | {ratio} | < {target:,}{verdict} |")
EOF
