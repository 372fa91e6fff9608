#!/usr/bin/env bash
# The classic gallery on two cores against two djpegs side by side: over
# 200 photo-like JPEGs of 2 megapixels, alternates djpeg (the pictures split
# in two halves, one djpeg process per half, both at once) with
# zelvora-make --jobs 2 (default, classic options) into an empty folder, and
# prints the median ratio of wall times, with the ratio against one djpeg
# over all pictures beside it, and the run's peak memory.
#   bench/two_core_bench.sh BUILD_DIR [ROUNDS] [COUNT]   (default 5 rounds, 200 pictures)
# The pictures are made once and kept in BUILD_DIR/bench-pictures (or in
# $ZELVORA_BENCH_PICTURES). Needs djpeg (libjpeg-turbo-progs) and GNU time.
set -euo pipefail
build=$(cd "${1:?usage: bench/two_core_bench.sh BUILD_DIR [ROUNDS] [COUNT]}" && pwd)
rounds=${2:-5}
count=${3:-200}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
folder=${ZELVORA_BENCH_PICTURES:-$build/bench-pictures}/2mp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_photos "$build" "$folder" "$count" 1732 1155 "$work/src"
mapfile -t files < <(ls "$work/src"/*.jpg)
half=$(( ${#files[@]} / 2 ))
printf '%s\n' "${files[@]:0:half}" > "$work/first-half"
printf '%s\n' "${files[@]:half}" > "$work/second-half"

now() { date +%s.%N; }
seconds_since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.4f", a - b }'; }
djpeg_list() { while read -r f; do djpeg -outfile /dev/null "$f"; done < "$1"; }

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $count pictures of 2 MP"
side=() one=() peak=0
for round in $(seq 1 "$rounds"); do
  start=$(now)
  djpeg_list "$work/first-half" & djpeg_list "$work/second-half" & wait
  two=$(seconds_since "$start")
  start=$(now)
  cat "$work/first-half" "$work/second-half" > "$work/all"
  djpeg_list "$work/all"
  single=$(seconds_since "$start")
  rm -rf "$work/gallery"
  start=$(now)
  /usr/bin/time -f '%M' -o "$work/usage" \
    "$build/zelvora-make" --quiet --jobs 2 --folder "$work/src" "$work/gallery" > /dev/null
  run=$(seconds_since "$start")
  used=$(tail -1 "$work/usage")
  [ "$used" -le "$peak" ] || peak=$used
  side+=("$(awk -v m="$run" -v d="$two" 'BEGIN { printf "%.3f", m / d }')")
  one+=("$(awk -v m="$run" -v d="$single" 'BEGIN { printf "%.3f", m / d }')")
  printf 'round %d: two djpegs %.2f s, one djpeg %.2f s, --jobs 2 %.2f s\n' \
    "$round" "$two" "$single" "$run"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | x two djpegs side by side | x one djpeg | peak memory |"
echo "|---|---|---|---|"
printf '| classic, --jobs 2 | %s | %s | %d MiB |\n' "$(echo "${side[*]}" | median)" \
  "$(echo "${one[*]}" | median)" $((peak / 1024))
