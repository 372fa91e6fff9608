#!/usr/bin/env bash
# What publishing costs: a gallery of about 2,000 files (COUNT photos, each
# giving its copy, its thumbnail and its page, plus the thumbnail pages) sent
# over SFTP to OpenSSH's sshd on 127.0.0.1, started here, against
# rsync -a -e ssh and lftp's mirror -R to the same server in the same run:
#   1. the first publish (the check before it included) against rsync and lftp;
#   2. a second publish with nothing changed: its time and the bytes sent;
#   3. one photo added and the gallery made again: what the publish sends.
#   bench/publish_bench.sh BUILD_DIR [COUNT] [ROUNDS]   (default 640 photos, 3 rounds)
# PUBLISH_OPTIONS adds options to each zelvora-make --publish (--connections 8).
# The photos are made once and kept in BUILD_DIR/bench-publish-pictures.
set -euo pipefail
build=$(cd "${1:?usage: bench/publish_bench.sh BUILD_DIR [COUNT] [ROUNDS]}" && pwd)
count=${2:-640}
rounds=${3:-3}
source "$(dirname "$0")/../scripts/lib/common.sh"
ensure_packages "${ZELVORA_BENCH_PACKAGES[@]}"
work=$(mktemp -d)
sshd_pid=
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

sizes=$(bench_publish_gallery "$build" "$count" "$work")
read -r files bytes <<< "$sizes"

# The server: this user's own sshd, with a host key and a client key of its own.
port=$(bench_free_port)
ssh-keygen -q -t ed25519 -N '' -f "$work/host"
ssh-keygen -q -t ed25519 -N '' -f "$work/client"
cp "$work/client.pub" "$work/authorized_keys"
cat > "$work/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/host
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
PermitRootLogin yes
Subsystem sftp internal-sftp
CONFIG
[ "$(id -u)" = 0 ] && mkdir -p /run/sshd
/usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log"
for _ in $(seq 1 100); do [ -s "$work/sshd.pid" ] && break; sleep 0.05; done
sshd_pid=$(cat "$work/sshd.pid")
echo "[127.0.0.1]:$port $(cut -d' ' -f1-2 "$work/host.pub")" > "$work/known_hosts"
user=$(id -un)
ssh_command="ssh -p $port -i $work/client -o UserKnownHostsFile=$work/known_hosts -o BatchMode=yes"

now() { date +%s.%N; }
seconds() {
  local start; start=$(now)
  "$@" > "$work/last.out" 2>&1
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

zelvora_publish() {  # FOLDER [OPTION...]
  local folder=$1; shift
  # shellcheck disable=SC2086
  "$build/zelvora-make" --quiet ${PUBLISH_OPTIONS:-} "$@" --publish "sftp://$user@127.0.0.1:$port$work/$folder" \
    --identity "$work/client" --known-hosts "$work/known_hosts" "$work/gallery"
}
rsync_publish() {
  rsync -a -e "$ssh_command" --exclude='.zelvora-index*' --exclude=ImageIndex.igl \
    --exclude='*.damaged' --exclude='*.tmp' "$work/gallery/" "$user@127.0.0.1:$work/$1/"
}
lftp_publish() {
  lftp -c "set sftp:connect-program '$ssh_command -a -x'; open sftp://$user:x@127.0.0.1:$port; \
    mirror -R --no-perms -x '^\\.zelvora-index' -x '^ImageIndex\\.igl$' $work/gallery $work/$1"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "gallery: $files files, $((bytes / 1024)) KiB"
first_z=() first_r=() first_l=() again_z=() again_r=()
for round in $(seq 1 "$rounds"); do
  # Alternated, each into a folder of its own that is empty at the start.
  first_r+=("$(seconds rsync_publish "rsync$round")")
  first_z+=("$(seconds zelvora_publish "zelvora$round")")
  first_l+=("$(seconds lftp_publish "lftp$round")")
  again_z+=("$(seconds zelvora_publish "zelvora$round")")
  again_line=$(tail -1 "$work/last.out")
  again_r+=("$(seconds rsync_publish "rsync$round")")
done
diff -r --exclude='.zelvora-index*' --exclude=ImageIndex.igl "$work/gallery" "$work/zelvora1" \
  > /dev/null && same=yes || same=NO

bench_publish_photo_added "$build" "$work"
zelvora_publish zelvora1 --dry-run > "$work/added.txt" 2> /dev/null
added_time=$(seconds zelvora_publish zelvora1)
added_line=$(tail -1 "$work/last.out")
added_r=$(seconds rsync_publish rsync1)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
z=$(median "${first_z[@]}") r=$(median "${first_r[@]}") l=$(median "${first_l[@]}")
echo "medians of $rounds rounds (seconds):"
echo
echo "| | zelvora-make --publish | rsync -a -e ssh | lftp mirror -R | zelvora / rsync |"
echo "|---|---|---|---|---|"
printf '| first publish | %s | %s | %s | %s |\n' "$z" "$r" "$l" \
  "$(awk -v a="$z" -v b="$r" 'BEGIN { printf "%.2f", a / b }')"
printf '| nothing changed | %s | %s | | |\n' "$(median "${again_z[@]}")" "$(median "${again_r[@]}")"
printf '| one photo added | %s | %s | | |\n' "$added_time" "$added_r"
echo
echo "server folder equal to the gallery (diff -r): $same"
echo "nothing changed: $again_line"
echo "one photo added: $added_line; what it sent and removed:"
sed 's/^/  /' "$work/added.txt"
