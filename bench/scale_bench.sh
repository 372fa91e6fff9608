#!/usr/bin/env bash
# How the run's own cost grows with the gallery: over tiny JPEGs (so that
# decoding costs next to nothing), times zelvora-make's first run into an
# empty folder and a re-run with nothing changed, with each run's peak
# memory, for every count given. A re-run of a small gallery takes a few
# tens of milliseconds, where other tenants' work shows: it is run five
# times, and the median (and the slowest) is shown. The first run should grow linearly, the
# re-run stay a small share of it, and the peak memory stay flat or linear.
#   bench/scale_bench.sh BUILD_DIR [COUNT...]   (default 2000 20000 100000)
# Needs GNU time.
set -euo pipefail
build=$(cd "${1:?usage: bench/scale_bench.sh BUILD_DIR [COUNT...]}" && pwd)
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2000 20000 100000)
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A hundred different tiny pictures; the others are links to them, under
# names of their own.
mkdir -p "$work/kinds"
for i in $(seq 1 100); do
  "$build/zelvora-test-pictures" jpeg 64 48 "$work/kinds/$i.jpg" "$i"
done

# Seconds one run takes, read from bash's own clock (a date process on each
# side would cost a re-run of 2,000 pictures a tenth of its time); its peak memory (KiB) goes to $work/peak, its
# processor seconds (user and system, steadier than the clock on a machine
# that others load) to $work/cpu.
timed_run() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M %U %S' -o "$work/usage" \
    "$build/zelvora-make" --quiet --folder "$work/src" "$work/gallery" > /dev/null 2> "$work/said"
  local end=$EPOCHREALTIME
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
  tail -1 "$work/usage" | awk '{ print $1 }' > "$work/peak"
  tail -1 "$work/usage" | awk '{ printf "%.2f", $2 + $3 }' > "$work/cpu"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo
echo "| pictures | first run (s) | per 1000 (s) | re-run, nothing changed (s, median of 5) | share | processor s first / re-run | share | peak memory first / re-run (MiB) |"
echo "|---|---|---|---|---|---|---|---|"
for count in "${counts[@]}"; do
  rm -rf "$work/src" "$work/gallery"
  mkdir -p "$work/src"
  for i in $(seq 1 "$count"); do
    kind="$work/kinds/$(( (i - 1) % 100 + 1 )).jpg"
    file=$(printf '%s/p%06d.jpg' "$work/src" "$i")
    ln "$kind" "$file" 2>/dev/null || cp "$kind" "$file"
  done
  first=$(timed_run)
  first_peak=$(cat "$work/peak")
  first_cpu=$(cat "$work/cpu")
  : > "$work/again"
  again_peak=0
  for _ in 1 2 3 4 5; do
    echo "$(timed_run) $(cat "$work/cpu")" >> "$work/again"
    again_peak=$(( $(cat "$work/peak") > again_peak ? $(cat "$work/peak") : again_peak ))
  done
  again=$(sort -n -k1 "$work/again" | awk 'NR == 3 { print $1 }')
  slowest=$(sort -n -k1 "$work/again" | awk 'NR == 5 { print $1 }')
  again_cpu=$(sort -n -k2 "$work/again" | awk 'NR == 3 { print $2 }')
  printf '| %d | %s | %s | %s (slowest %s) | %s | %s / %s | %s | %d / %d |\n' "$count" "$first" \
    "$(awk -v t="$first" -v n="$count" 'BEGIN { printf "%.3f", 1000 * t / n }')" "$again" \
    "$slowest" "$(awk -v t="$again" -v f="$first" 'BEGIN { printf "%.1f%%", 100 * t / f }')" \
    "$first_cpu" "$again_cpu" \
    "$(awk -v t="$again_cpu" -v f="$first_cpu" 'BEGIN { printf "%.1f%%", 100 * t / f }')" \
    $((first_peak / 1024)) $((again_peak / 1024))
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
