#!/usr/bin/env bash
# What the gallery index saves when a gallery is made again into its own
# folder: over COUNT photo-like JPEGs of 2 megapixels, times zelvora-make's
# first run, a re-run with nothing changed, a re-run with one picture
# replaced, and a --clean re-run with one picture removed, each as a share
# of the first run, and checks after each that the gallery is byte for byte
# the gallery a run into an empty folder makes.
#   bench/index_bench.sh BUILD_DIR [COUNT] [JOBS]   (default 2000 pictures, one job per core)
# The pictures are made once and kept in BUILD_DIR/bench-pictures (or in
# $ZELVORA_BENCH_PICTURES).
set -euo pipefail
build=$(cd "${1:?usage: bench/index_bench.sh BUILD_DIR [COUNT] [JOBS]}" && pwd)
count=${2:-2000}
jobs=${3:-0}
source "$(dirname "$0")/../scripts/lib/common.sh"
pictures=${ZELVORA_BENCH_PICTURES:-$build/bench-pictures}/2mp-index
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_photos "$build" "$pictures" "$count" 1732 1155 "$work/src"

make_args=(--quiet --folder "$work/src")
[ "$jobs" -gt 0 ] && make_args+=(--jobs "$jobs")
now() { date +%s.%N; }
# Seconds one zelvora-make run into the gallery takes.
timed_run() {
  local start; start=$(now)
  "$build/zelvora-make" "${make_args[@]}" "$@" "$work/gallery" > /dev/null 2> "$work/said"
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}
# The gallery equals one made into an empty folder (the index aside).
check_fresh() {
  rm -rf "$work/fresh"
  "$build/zelvora-make" "${make_args[@]}" "$work/fresh" > /dev/null 2>&1
  if diff -r -q -x '.zelvora-index.sqlite*' "$work/gallery" "$work/fresh" > "$work/diff"; then
    echo "identical"
  else
    echo "DIFFERS: $(head -3 "$work/diff" | tr '\n' ' ')"
  fi
}
share() { awk -v t="$1" -v f="$first" 'BEGIN { printf "%.1f%%", 100 * t / f }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $count pictures of 2 MP"
first=$(timed_run)
cp -a "$work/gallery" "$work/first"
unchanged=$(timed_run)
if diff -r -q -x '.zelvora-index.sqlite*' "$work/gallery" "$work/first" > /dev/null; then
  unchanged_check=identical
else
  unchanged_check=DIFFERS
fi
rm -rf "$work/first"

# One picture replaced by another of the same name.
victim=$(printf '%s/photo%04d.jpg' "$work/src" $(( (count + 1) / 2 )))
rm "$victim"
"$build/zelvora-test-pictures" jpeg 1732 1155 "$victim" $((count + 7))
replaced=$(timed_run)
replaced_check=$(check_fresh)

# One picture removed; --clean removes its files and those that moved.
rm "$(printf '%s/photo%04d.jpg' "$work/src" $(( (count + 2) / 3 )))"
removed=$(timed_run --clean)
removed_said=$(tr '\n' ' ' < "$work/said")
removed_check=$(check_fresh)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | seconds | share of the first run | gallery |"
echo "|---|---|---|---|"
printf '| first run, %d pictures | %s | 100%% | |\n' "$count" "$first"
printf '| unchanged re-run | %s | %s | %s |\n' "$unchanged" "$(share "$unchanged")" "$unchanged_check"
printf '| one picture replaced | %s | %s | %s |\n' "$replaced" "$(share "$replaced")" "$replaced_check"
printf '| one picture removed, --clean | %s | %s | %s |\n' "$removed" "$(share "$removed")" \
  "$removed_check"
echo
echo "--clean said: $removed_said"
