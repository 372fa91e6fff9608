#!/usr/bin/env bash
# A photo library as albums: COUNT tiny JPEGs spread over FOLDERS folders
# (years, then events), made into a gallery of albums sorted by the date
# taken. Times zelvora-make's first run at a tenth and at the whole size
# (time should grow linearly), an unchanged re-run, and a re-run after one
# new folder of pictures was added (it should stay a small share of the
# first run); reports the peak memory of each run and checks the gallery.
#   bench/albums_bench.sh BUILD_DIR [COUNT] [FOLDERS] [JOBS]
#   (default 100000 pictures in 2000 folders, one job per core)
set -euo pipefail
build=$(cd "${1:?usage: bench/albums_bench.sh BUILD_DIR [COUNT] [FOLDERS] [JOBS]}" && pwd)
count=${2:-100000}
folders=${3:-2000}
jobs=${4:-0}
[ -x /usr/bin/time ] || { echo "/usr/bin/time missing: apt-get install time" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tiny pictures hard-linked under the names of a phone: a few copies of
# one, as a file system takes at most 65,000 links to one file.
seed="$work/seed.jpg"
"$build/zelvora-test-pictures" jpeg 64 48 "$seed" 1
for s in $(seq 0 15); do cp "$seed" "$work/seed$s.jpg"; done
# library DIR PICTURES FOLDERS: years of 20 events, pictures spread evenly.
library() {
  local dir=$1 pictures=$2 count_folders=$3 per f i day
  per=$(( (pictures + count_folders - 1) / count_folders ))
  for f in $(seq 0 $(( count_folders - 1 ))); do
    local event
    event=$(printf '%s/%d/Event %03d' "$dir" $(( 2000 + f / 20 )) $(( f % 20 )))
    mkdir -p "$event"
    day=$(printf '%d%02d%02d' $(( 2000 + f / 20 )) $(( f % 20 / 2 + 1 )) $(( f % 28 + 1 )))
    for i in $(seq 1 "$per"); do
      [ $(( f * per + i )) -le "$pictures" ] || break
      ln "$work/seed$(( f % 16 )).jpg" "$(printf '%s/IMG_%s_%06d.jpg' "$event" "$day" "$i")"
    done
  done
}

make_args=(--quiet --set Albums=folders --set SortBy=date)
[ "$jobs" -gt 0 ] && make_args+=(--jobs "$jobs")
# run SOURCE GALLERY [ARGS...]: prints "seconds peak-MiB cpu-seconds"; the
# processor time (user and system) tells more than the wall clock on a
# machine that others load.
run() {
  local source=$1 gallery=$2; shift 2
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" \
    "$build/zelvora-make" "${make_args[@]}" "$@" --folder "$source" "$gallery" \
    > /dev/null 2> "$work/said" || { cat "$work/said" >&2; exit 1; }
  awk '{ printf "%s %.0f %.2f", $1, $2 / 1024, $3 + $4 }' "$work/time"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
library "$work/small" $(( count / 10 )) $(( folders / 10 ))
read -r small small_mib small_cpu <<< "$(run "$work/small" "$work/small-gallery")"
rm -rf "$work/small" "$work/small-gallery"

library "$work/lib" "$count" "$folders"
read -r first first_mib first_cpu <<< "$(run "$work/lib" "$work/gallery")"
read -r unchanged unchanged_mib unchanged_cpu <<< "$(run "$work/lib" "$work/gallery")"
mkdir -p "$work/lib/2099-new/One more event"
for i in $(seq 1 $(( count / folders ))); do
  ln "$seed" "$(printf '%s/lib/2099-new/One more event/IMG_20240101_%06d.jpg' "$work" "$i")"
done
read -r added added_mib added_cpu <<< "$(run "$work/lib" "$work/gallery")"
check=$("$build/zelvora-make" --check "$work/gallery" > "$work/check" 2>&1 && echo passed || echo FAILED)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | pictures | seconds | per 1000 pictures | processor seconds | peak MiB |"
echo "|---|---|---|---|---|---|"
row() { awk -v n="$2" -v s="$3" -v m="$4" -v c="$5" -v w="$1" \
  'BEGIN { printf "| %s | %d | %.2f | %.3f | %.2f | %s |\n", w, n, s, 1000 * s / n, c, m }'; }
row "first run, a tenth" $(( count / 10 )) "$small" "$small_mib" "$small_cpu"
row "first run" "$count" "$first" "$first_mib" "$first_cpu"
row "unchanged re-run" "$count" "$unchanged" "$unchanged_mib" "$unchanged_cpu"
row "re-run, one folder added" "$count" "$added" "$added_mib" "$added_cpu"
echo
awk -v a="$added" -v f="$first" -v ac="$added_cpu" -v fc="$first_cpu" 'BEGIN {
  printf "re-run after adding a folder: %.1f%% of the first run, %.1f%% of its processor time (goal: 5%%)\n",
         100 * a / f, 100 * ac / fc }'
awk -v s="$small" -v f="$first" -v sc="$small_cpu" -v fc="$first_cpu" 'BEGIN {
  printf "first run at the whole size: %.1f times the tenth, %.1f times its processor time (linear: 10)\n",
         f / s, fc / sc }'
peak=$(printf '%s\n' "$small_mib" "$first_mib" "$unchanged_mib" "$added_mib" | sort -n | tail -1)
echo "peak memory of any run: $peak MiB (goal: under 300 MiB)"
echo "--check of the gallery: $check"
