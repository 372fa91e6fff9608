#!/usr/bin/env bash
# What the check before upload costs: zelvora-make --check on a gallery of
# COUNT photo-like JPEGs, against the time zelvora-make took to make it and
# against one djpeg decode of each published JPEG (copies and thumbnails,
# one after another), all measured in this run.
#   bench/check_bench.sh BUILD_DIR [COUNT] [WIDTH HEIGHT]   (default 2000 of 800 x 600)
# The pictures are made once and kept in BUILD_DIR/bench-check-pictures.
# Needs djpeg (libjpeg-turbo-progs).
set -euo pipefail
build=$(cd "${1:?usage: bench/check_bench.sh BUILD_DIR [COUNT] [WIDTH HEIGHT]}" && pwd)
count=${2:-2000}
width=${3:-800}
height=${4:-600}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
pictures="$build/bench-check-pictures/${count}x${width}x${height}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_make_photos "$build" "$pictures" "$count" "$width" "$height"

now() { date +%s.%N; }
seconds() {
  local start; start=$(now)
  "$@" > /dev/null
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}
djpeg_gallery() { find -L "$1" -name '*.jpg' -print0 | xargs -0 -n1 djpeg -outfile /dev/null; }
export -f djpeg_gallery

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
make=$(seconds "$build/zelvora-make" --quiet --folder "$pictures" "$work/gallery")
files=$(find "$work/gallery" -name '*.jpg' | wc -l)
decode=$(seconds bash -c 'djpeg_gallery "$1"' _ "$work/gallery")
# djpeg starts once per file; what the starts alone take is taken off.
"$build/zelvora-test-pictures" jpeg 8 8 "$work/tiny.jpg" 1
mkdir -p "$work/tiny"
for i in $(seq 1 "$files"); do ln -s "$work/tiny.jpg" "$work/tiny/$i.jpg"; done
starts=$(seconds bash -c 'djpeg_gallery "$1"' _ "$work/tiny")
decode=$(awk -v d="$decode" -v s="$starts" 'BEGIN { printf "%.2f", d - s }')
check=$(seconds "$build/zelvora-make" --check --quiet "$work/gallery")
check1=$(seconds "$build/zelvora-make" --check --quiet --jobs 1 "$work/gallery")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "$count pictures of $width x $height, $files published JPEGs:"
echo
echo "| make the gallery | djpeg of each published JPEG (its $starts s of process starts taken off) | --check | --check --jobs 1 |"
echo "|---|---|---|---|"
printf '| %s s | %s s | %s s (%s x djpeg, %s x make) | %s s (%s x djpeg) |\n' \
  "$make" "$decode" "$check" \
  "$(awk -v c="$check" -v d="$decode" 'BEGIN { printf "%.2f", c / d }')" \
  "$(awk -v c="$check" -v m="$make" 'BEGIN { printf "%.2f", c / m }')" \
  "$check1" "$(awk -v c="$check1" -v d="$decode" 'BEGIN { printf "%.2f", c / d }')"
