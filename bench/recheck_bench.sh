#!/usr/bin/env bash
# What re-checking an unchanged gallery costs when the gallery index vouches
# for its pictures: zelvora-make --check on a gallery of COUNT photo-like
# JPEGs with its index, against the same check of the same gallery without
# one (every picture decoded), both measured in this run.
#   bench/recheck_bench.sh BUILD_DIR [COUNT] [WIDTH HEIGHT]   (default 2000 of 800 x 600)
# The pictures are made once and kept in BUILD_DIR/bench-check-pictures.
set -euo pipefail
build=$(cd "${1:?usage: bench/recheck_bench.sh BUILD_DIR [COUNT] [WIDTH HEIGHT]}" && pwd)
count=${2:-2000}
width=${3:-800}
height=${4:-600}
source "$(dirname "$0")/../scripts/lib/common.sh"
pictures="$build/bench-check-pictures/${count}x${width}x${height}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_make_photos "$build" "$pictures" "$count" "$width" "$height"

# CPU seconds (user + system) of a command, best of three: the machine is shared.
cpu() {
  local best=""
  for _ in 1 2 3; do
    local t
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" > /dev/null 2>&1 || true
    t=$(tail -n1 "$work/time" | awk '{ printf "%.3f", $1 + $2 }')
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
"$build/zelvora-make" --quiet --folder "$pictures" "$work/gallery" > /dev/null
cp -a "$work/gallery" "$work/without-index"
rm -f "$work/without-index"/.zelvora-index.sqlite*
first=$(cpu "$build/zelvora-make" --check --quiet --jobs 1 "$work/without-index")
again=$(cpu "$build/zelvora-make" --check --quiet --jobs 1 "$work/gallery")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "$count pictures of $width x $height, CPU seconds (best of three, --jobs 1):"
echo
echo "| --check, no index (every picture decoded) | --check, the index vouches | re-check / first |"
echo "|---|---|---|"
printf '| %s s | %s s | %s %% |\n' "$first" "$again" \
  "$(awk -v a="$again" -v f="$first" 'BEGIN { printf "%.1f", 100 * a / f }')"
