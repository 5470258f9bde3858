#!/bin/sh
# Installs what is missing, builds Corvanta and starts it in a fresh working folder holding a copy
# of the sample data (the repository's copy is never written to).
set -eu
repo="$(cd "$(dirname "$0")/.." && pwd)"

"$repo/tools/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$repo/build" -j"$(nproc)" --target corvanta

workdir="$(mktemp -d "${TMPDIR:-/tmp}/corvanta-sample-XXXXXX")"
mkdir -p "$workdir/data_source"
cp "$repo"/examples/data_source/*.csv "$workdir/data_source/"
echo "Working folder: $workdir"
cd "$workdir"
exec "$repo/build/src/corvanta" "$@"
