#!/usr/bin/env bash
# The program's loader against the formats' own decoders over the same
# files in the same run: COUNT photo-like pictures of 12 megapixels each as
# HEIC, AVIF and WebP, decoded by zelvora_decode_files (all files in one
# process) and by heif-convert, avifdec and dwebp (one process a file, as
# they work). The reference tools write their cheapest raw output (Y4M,
# which skips the conversion to RGB, and PPM) to a file in memory; the
# loader also turns the picture into RGB and holds it. Prints the median
# wall time of ROUNDS rounds and the ratio; the goal is 1.2 or less.
#   bench/formats_bench.sh BUILD_DIR [COUNT] [ROUNDS]     (default 20 and 3)
# The pictures are made once and kept in BUILD_DIR/bench-formats (or in
# $ZELVORA_BENCH_FORMATS); heif-enc takes several seconds a picture.
set -euo pipefail
build=$(cd "${1:?usage: bench/formats_bench.sh BUILD_DIR [COUNT] [ROUNDS]}" && pwd)
count=${2:-20}
rounds=${3:-3}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
for tool in "$build/bench/zelvora_decode_files" "$build/zelvora-test-pictures"; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
pictures=${ZELVORA_BENCH_FORMATS:-$build/bench-formats}
mkdir -p "$pictures"
work=$(mktemp -d /dev/shm/zelvora-bench.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq 1 "$count"); do
  base=$(printf '%s/photo%03d' "$pictures" "$i")
  [ -s "$base.png" ] || {
    "$build/zelvora-test-pictures" jpeg 4000 3000 "$work/source.jpg" "$i"
    convert "$work/source.jpg" PNG24:"$base.png"
  }
  [ -s "$base.heic" ] || heif-enc -q 80 "$base.png" -o "$base.heic" > /dev/null
  [ -s "$base.avif" ] || avifenc -s 8 "$base.png" "$base.avif" > /dev/null
  [ -s "$base.webp" ] || cwebp -quiet -q 80 "$base.png" -o "$base.webp"
done

now() { date +%s.%N; }
seconds() { local start; start=$(now); "$@" > /dev/null 2>&1; awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
reference() {
  local kind=$1 f
  for f in "$pictures"/photo*."$kind"; do
    case $kind in
      heic) heif-convert "$f" "$work/out.y4m" ;;
      avif) avifdec "$f" "$work/out.y4m" ;;
      webp) dwebp -ppm "$f" -o "$work/out.ppm" ;;
    esac
  done
}
ours() { "$build/bench/zelvora_decode_files" "$pictures"/photo*."$1"; }
export -f reference ours
export pictures work build

"$build/bench/zelvora_decode_files" "$pictures"/photo*.{heic,avif,webp} || {
  echo "the loader could not read every picture" >&2; exit 1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
declare -A theirs mine
for round in $(seq 1 "$rounds"); do
  for kind in heic avif webp; do
    t=$(seconds bash -c 'reference "$1"' _ "$kind")
    m=$(seconds bash -c 'ours "$1"' _ "$kind")
    theirs[$kind]+="$t "
    mine[$kind]+="$m "
    printf 'round %d %-4s reference %7.2f s   loader %7.2f s\n' "$round" "$kind" "$t" "$m"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "| $count pictures of 12 MP | reference | loader | loader / reference |"
echo "|---|---|---|---|"
for kind in heic avif webp; do
  case $kind in heic) ref=heif-convert ;; avif) ref=avifdec ;; webp) ref=dwebp ;; esac
  t=$(echo "${theirs[$kind]}" | median)
  m=$(echo "${mine[$kind]}" | median)
  printf '| %s | %s %s s | %s s | %s |\n' "$kind" "$ref" "$t" "$m" \
    "$(awk -v m="$m" -v t="$t" 'BEGIN { printf "%.2f", m / t }')"
done
