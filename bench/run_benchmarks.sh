#!/bin/sh
# Times every user-facing step of the program at the generated scales and prints one table.
#
#   bench/run_benchmarks.sh [--runs N] [--rounds N] [--scales "M L W"] [--build DIR] [--no-build]
#
# Per scale, each part in sessions of its own (bench/session/corvanta_session.cpp):
#   - N first starts (database built from the CSV files) and N later starts, both to the first
#     event-loop tick as the program's own timing line reports it, with the peak resident memory
#     of each later start;
#   - R rounds (default 5) of every gesture in one session: month range and highlight changes, a
#     Ledger MS account unticked and ticked, a category override set and cleared, a ledger
#     assignment made and cleared, an export; its peak memory, and the memory resident after
#     each round;
#   - 20 ledger assignments (10 made, 10 cleared) in one session, and its peak memory;
#   - N exports in one session, each followed by libxlsxwriter alone writing the same cells.
# Each time is a median; the targets are judged on the large sets (L and W).
# The program runs offscreen in a scratch folder below /tmp, never in the repository.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=5
rounds=5
scales="M L W"
build="$repo/build-bench"
do_build=1
usage="usage: $0 [--runs N] [--rounds N] [--scales \"M L W\"] [--build DIR] [--no-build]"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

if [ "$do_build" -eq 1 ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANTA_BUILD_BENCH=ON \
    -DCORVANTA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j8 --target corvanta_session >/dev/null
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

# One session, its output into $out; when it fails, its last words and the run stops.
out="$scratch/session.out"
run_session() {
  if ! "$session" "$@" >"$out" 2>"$scratch/session.err"; then
    echo "corvanta_session $* failed:" >&2
    tail -n 20 "$scratch/session.err" >&2
    exit 1
  fi
}
tick() { sed -n 's/^\[timing\] first event-loop tick[^0-9]*\([0-9.]*\) ms TOTAL.*/\1/p' "$out"; }
# The session's "[session] <step> <value>" lines as "<scale> <part>_<step> <value>".
steps() { sed -n "s/^\[session\] \([a-z_]*\) \([0-9.]*\)$/$1 $2_\1 \2/p" "$out"; }

results="$scratch/results"
: >"$results"
for scale in $scales; do
  data=$(data_of "$scale")
  work="$scratch/$scale"
  mkdir -p "$work/data_source"
  for f in ledger.csv contracts.csv contractsbilling.csv; do ln -s "$data/$f" "$work/data_source/$f"; done
  cd "$work"
  echo "measuring $scale ..." >&2
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -f data_source/mrr_data.db
    run_session start
    echo "$scale first_start $(tick)" >>"$results"
    i=$((i + 1))
  done
  i=0
  while [ "$i" -lt "$runs" ]; do
    run_session start
    echo "$scale later_start $(tick)" >>"$results"
    steps "$scale" start | grep ' start_peak_rss_kb ' >>"$results"
    i=$((i + 1))
  done
  run_session gestures "$rounds"
  steps "$scale" rounds >>"$results"
  run_session gestures 10 ledger_assignment
  steps "$scale" assign >>"$results"
  run_session export_floor "$runs"
  steps "$scale" floor >>"$results"
  cd "$repo"
done

/usr/bin/python3 "$repo/bench/benchmark_table.py" "$results" "$runs" "$rounds"
