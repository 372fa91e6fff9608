#!/usr/bin/env bash
# What reading camera raw files in the helper zelvora-decode costs: COUNT
# raw files (DNG with a PREVIEW-pixel-wide embedded preview) loaded by
# zelvora_decode_files through the loader, which hands each file to the
# helper, against the same files with the preview taken out in the same
# process, in the same run. djpeg over the previews themselves is the
# floor. Prints the median wall time of ROUNDS rounds and the overhead a
# file; the helper should add no more than a few milliseconds a picture.
#   bench/decode_helper_bench.sh BUILD_DIR [COUNT] [ROUNDS] [PREVIEW]   (200, 5, 1600)
set -euo pipefail
build=$(cd "${1:?usage: bench/decode_helper_bench.sh BUILD_DIR [COUNT] [ROUNDS] [PREVIEW]}" && pwd)
count=${2:-200}
rounds=${3:-5}
preview=${4:-1600}
decode="$build/bench/zelvora_decode_files"
for tool in "$decode" "$build/zelvora-test-pictures" "$build/zelvora-decode"; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
work=$(mktemp -d /dev/shm/zelvora-bench.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT

# One raw file made, the rest copies under their own names: the helper
# reads each as a new file all the same.
"$build/zelvora-test-pictures" dng "$preview" $((preview * 3 / 4)) "$work/raw0001.dng"
exiftool -q -b -PreviewImage "$work/raw0001.dng" > "$work/preview.jpg" 2>/dev/null || true
for i in $(seq 2 "$count"); do cp "$work/raw0001.dng" "$(printf '%s/raw%04d.dng' "$work" "$i")"; done
export ZELVORA_BUILD_DIR="$build"

now() { date +%s.%N; }
seconds() { local start; start=$(now); "$@" > /dev/null 2>&1; awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
"$decode" "$work"/raw*.dng || { echo "the loader could not read the raw files" >&2; exit 1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
helper="" inproc="" floor=""
for round in $(seq 1 "$rounds"); do
  h=$(seconds "$decode" "$work"/raw*.dng)
  p=$(seconds "$decode" --in-process "$work"/raw*.dng)
  d=-
  if [ -s "$work/preview.jpg" ] && command -v djpeg > /dev/null; then
    d=$(seconds bash -c 'for i in $(seq 1 "$1"); do djpeg "$2" > /dev/null; done' _ "$count" "$work/preview.jpg")
    floor+="$d "
  fi
  helper+="$h " inproc+="$p "
  printf 'round %d  helper %7.3f s   in process %7.3f s   djpeg %s s\n' "$round" "$h" "$p" "$d"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
h=$(echo "$helper" | median)
p=$(echo "$inproc" | median)
echo
echo "| $count raw files, ${preview}-pixel preview | helper | in process | overhead a file |"
echo "|---|---|---|---|"
printf '| median of %d | %s s | %s s | %s ms |\n' "$rounds" "$h" "$p" \
  "$(awk -v h="$h" -v p="$p" -v n="$count" 'BEGIN { printf "%.2f", (h - p) * 1000 / n }')"
[ -n "$floor" ] && echo "djpeg over the preview alone, $count times: $(echo "$floor" | median) s"
