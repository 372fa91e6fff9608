#!/usr/bin/env bash
# What publishing to S3-compatible storage costs: the gallery of
# publish_bench.sh (COUNT photos, about 2,000 files) sent to s3rver on
# 127.0.0.1 over HTTP, started here, against rclone copy to the same bucket
# in the same run:
#   1. the first publish (the check before it included) against rclone;
#   2. a second publish with nothing changed: its time and the bytes sent;
#   3. one photo added and the gallery made again: what the publish sends.
#   bench/s3_publish_bench.sh BUILD_DIR [COUNT] [ROUNDS]   (default 640 photos, 3 rounds)
# PUBLISH_OPTIONS adds options to each zelvora-make --publish (--connections 8).
# s3rver is a test server in Node.js: the figures tell the client's share
# only beside rclone's, never as a speed of S3.
set -euo pipefail
build=$(cd "${1:?usage: bench/s3_publish_bench.sh BUILD_DIR [COUNT] [ROUNDS]}" && pwd)
count=${2:-640}
rounds=${3:-3}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages rclone
s3rver="$ZELVORA_ROOT/tests/s3/node_modules/.bin/s3rver"
[ -x "$s3rver" ] || (cd "$ZELVORA_ROOT/tests/s3" && npm ci --no-audit --no-fund --silent)
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

sizes=$(bench_publish_gallery "$build" "$count" "$work")
read -r files bytes <<< "$sizes"

# The server; its continuation tokens need Node.js's legacy ciphers.
port=$(bench_free_port)
NODE_OPTIONS=--openssl-legacy-provider "$s3rver" -d "$work/store" -a 127.0.0.1 -p "$port" \
  --configure-bucket bench --silent > "$work/s3rver.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
export ZELVORA_PASSWORD=S3RVER
export RCLONE_CONFIG_BENCH_TYPE=s3 RCLONE_CONFIG_BENCH_PROVIDER=Other \
  RCLONE_CONFIG_BENCH_ENDPOINT="http://127.0.0.1:$port" RCLONE_CONFIG_BENCH_ACCESS_KEY_ID=S3RVER \
  RCLONE_CONFIG_BENCH_SECRET_ACCESS_KEY=S3RVER RCLONE_CONFIG_BENCH_FORCE_PATH_STYLE=true

now() { date +%s.%N; }
seconds() {
  local start; start=$(now)
  if ! "$@" > "$work/last.out" 2>&1; then
    echo "FAILED: $*" >&2
    cat "$work/last.out" >&2
    echo failed
    return
  fi
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

zelvora_publish() {  # FOLDER [OPTION...]
  local folder=$1; shift
  # shellcheck disable=SC2086
  "$build/zelvora-make" --quiet ${PUBLISH_OPTIONS:-} "$@" --clear-text \
    --publish "s3+http://S3RVER@127.0.0.1:$port/bench/$folder" "$work/gallery"
}
# Eight uploads at once, as zelvora-make makes them. A CA bundle the
# environment names (AWS_CA_BUNDLE) is refused by rclone's plain HTTP client.
rclone_publish() {
  env -u AWS_CA_BUNDLE rclone --config /dev/null copy --transfers 8 "$work/gallery" "bench:bench/$1" \
    --exclude '.zelvora-index*' \
    --exclude ImageIndex.igl --exclude '*.damaged' --exclude '*.tmp'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "gallery: $files files, $((bytes / 1024)) KiB"
first_z=() first_c=() again_z=() again_c=()
for round in $(seq 1 "$rounds"); do
  # Alternated, each into a folder of its own that is empty at the start.
  first_c+=("$(seconds rclone_publish "rclone$round")")
  first_z+=("$(seconds zelvora_publish "zelvora$round")")
  again_z+=("$(seconds zelvora_publish "zelvora$round")")
  again_line=$(tail -1 "$work/last.out")
  again_c+=("$(seconds rclone_publish "rclone$round")")
done
# The bucket's objects are files of the store, named after their keys.
(cd "$work/store/bench/zelvora1" && find . -name '*._S3rver_object' | sed 's/\._S3rver_object$//' |
  sort) > "$work/sent.txt"
(cd "$work/gallery" && find . -type f ! -name '.zelvora-index*' ! -name ImageIndex.igl | sort) \
  > "$work/made.txt"
same=NO
if cmp -s "$work/sent.txt" "$work/made.txt"; then
  same=yes
  while read -r file; do
    cmp -s "$work/gallery/$file" "$work/store/bench/zelvora1/$file._S3rver_object" || { same=NO; break; }
  done < "$work/made.txt"
fi

bench_publish_photo_added "$build" "$work"
zelvora_publish zelvora1 --dry-run > "$work/added.txt" 2> /dev/null
added_time=$(seconds zelvora_publish zelvora1)
added_line=$(tail -1 "$work/last.out")
added_c=$(seconds rclone_publish rclone1)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
z=$(median "${first_z[@]}") c=$(median "${first_c[@]}")
echo "medians of $rounds rounds (seconds):"
echo
echo "| | zelvora-make --publish s3+http:// | rclone copy | zelvora / rclone |"
echo "|---|---|---|---|"
printf '| first publish | %s | %s | %s |\n' "$z" "$c" \
  "$(awk -v a="$z" -v b="$c" 'BEGIN { printf "%.2f", a / b }')"
printf '| nothing changed | %s | %s | |\n' "$(median "${again_z[@]}")" "$(median "${again_c[@]}")"
printf '| one photo added | %s | %s | |\n' "$added_time" "$added_c"
echo
echo "bucket equal to the gallery, byte for byte: $same"
echo "nothing changed: $again_line"
echo "one photo added: $added_line; what it sent and removed:"
sed 's/^/  /' "$work/added.txt"
