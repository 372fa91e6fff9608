#!/usr/bin/env bash
# Videos against their references, in the same run on the same clips:
#  - poster of a SECONDS-long 1080p H.264 clip: the CPU time of our whole
#    job (open, seek, decode, turn to RGB); the goal is under 0.3 s;
#  - remux of that clip against cp of the same file, both flushed to the
#    disk (disk speed): the goal is a ratio near 1;
#  - conversion of 1080p H.264 and HEVC clips against the ffmpeg tool with
#    the same settings (libx264 with the preset, quality and profile the
#    program uses, AAC at its rate, faststart): the goal is a ratio of 1.1
#    or less;
#  - a gallery of the H.264 clip made by zelvora-make (poster, thumbnail,
#    remuxed copy) and made again (the index vouches for the copy).
# Prints the median wall time of ROUNDS rounds and the ratios.
#   bench/video_bench.sh BUILD_DIR [SECONDS] [ROUNDS]     (default 60 and 3)
# The clips are made once and kept in BUILD_DIR/bench-video (or in
# $ZELVORA_BENCH_VIDEO).
set -euo pipefail
build=$(cd "${1:?usage: bench/video_bench.sh BUILD_DIR [SECONDS] [ROUNDS]}" && pwd)
length=${2:-60}
rounds=${3:-3}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
tool="$build/bench/zelvora_video_tool"
[ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
clips=${ZELVORA_BENCH_VIDEO:-$build/bench-video}
mkdir -p "$clips"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg=(ffmpeg -nostdin -hide_banner -loglevel error -y)
source_args=(-f lavfi -i "testsrc2=s=1920x1080:r=30:d=$length" -f lavfi -i "sine=d=$length")
h264="$clips/h264-$length.mp4"
hevc="$clips/hevc-$length.mov"
[ -s "$h264" ] || "${ffmpeg[@]}" "${source_args[@]}" -c:v libx264 -preset veryfast -crf 20 \
  -pix_fmt yuv420p -c:a aac "$h264"
[ -s "$hevc" ] || "${ffmpeg[@]}" "${source_args[@]}" -c:v libx265 -preset ultrafast \
  -x265-params log-level=error -tag:v hvc1 -pix_fmt yuv420p -c:a aac "$hevc"

now() { date +%s.%N; }
seconds() { local start; start=$(now); "$@" > /dev/null 2>&1; awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The copy a run writes is flushed to the disk before it takes its name.
flushed_copy() { cp "$1" "$2" && sync "$2"; }
read -ra encoding <<< "$("$tool" encoding)"
reference_convert() {
  "${ffmpeg[@]}" -i "$1" -map 0:v:0 -map 0:a:0? -c:v libx264 "${encoding[@]}" -pix_fmt yuv420p \
    -c:a aac -movflags +faststart "$2"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
posters="" remux="" copies=""
declare -A ours theirs
for round in $(seq 1 "$rounds"); do
  posters+=" $("$tool" poster "$h264" | awk '{ print $4 }')"
  remux+=" $(seconds "$tool" remux "$h264" "$work/remux.mp4")"
  copies+=" $(seconds flushed_copy "$h264" "$work/copy.mp4")"
  for clip in "$h264" "$hevc"; do
    name=$(basename "$clip")
    ours[$name]+=" $(seconds "$tool" convert "$clip" "$work/ours.mp4")"
    theirs[$name]+=" $(seconds reference_convert "$clip" "$work/theirs.mp4")"
  done
  rm -f "$work"/*.mp4
done

printf 'poster of %s s 1080p H.264: %s s of work (goal < 0.3)\n' "$length" "$(median <<<"$posters")"
r=$(median <<<"$remux"); c=$(median <<<"$copies")
printf 'remux %s s, cp %s s: ratio %s\n' "$r" "$c" "$(awk -v a="$r" -v b="$c" 'BEGIN { printf "%.2f", a / b }')"
for name in "${!ours[@]}"; do
  o=$(median <<<"${ours[$name]}"); t=$(median <<<"${theirs[$name]}")
  printf 'convert %s: ours %s s, ffmpeg %s s: ratio %s (goal <= 1.1)\n' "$name" "$o" "$t" \
    "$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.2f", a / b }')"
done
make="$build/zelvora-make"
if [ -x "$make" ]; then
  mkdir -p "$work/folder"
  ln -s "$h264" "$work/folder/clip.mp4"
  printf 'gallery of the clip: %s s, made again: %s s\n' \
    "$(seconds "$make" --quiet --folder "$work/folder" "$work/gallery")" \
    "$(seconds "$make" --quiet --folder "$work/folder" "$work/gallery")"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
