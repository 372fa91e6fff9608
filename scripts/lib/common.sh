# Shared by scripts/test and scripts/run: what Zelvora needs from Debian 12,
# and how to install what is missing.

ZELVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

ZELVORA_BUILD_PACKAGES=(cmake g++ ninja-build pkg-config
  libjpeg-dev libgif-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libbenchmark-dev qt6-base-dev qt6-base-dev-tools libgl-dev ccache
  help2man libexif-dev fonts-dejavu-core librsvg2-bin adwaita-icon-theme
  libheif-dev libwebp-dev libpng-dev libtiff-dev libraw-dev liblcms2-dev)
# The Debian package and its checks (tests/package/run).
ZELVORA_PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils)
# Location data: the tests tag and read it with exiftool and compare pixels
# with djpeg.
ZELVORA_BUILD_PACKAGES+=(libimage-exiftool-perl libjpeg-turbo-progs)
# The gallery index (what a run wrote) is an SQLite database.
ZELVORA_BUILD_PACKAGES+=(libsqlite3-dev)
# What a file holds, as a hash (util/ContentHash.h): the gallery index and
# the publish record keep it.
ZELVORA_BUILD_PACKAGES+=(libxxhash-dev)
# The tests read the sitemap and feed back with expat.
ZELVORA_BUILD_PACKAGES+=(libexpat1-dev)
# Publishing over SFTP (src/upload/), and over FTP and WebDAV.
ZELVORA_BUILD_PACKAGES+=(libssh-dev libcurl4-openssl-dev)
# The servers the publishing tests start on 127.0.0.1: OpenSSH's sshd,
# pure-ftpd (FTP with TLS; it runs as root, so its tests need root) and
# rclone's WebDAV server; openssl makes their test certificates. The S3
# server, s3rver, comes from npm (tests/s3, installed by scripts/test).
ZELVORA_SERVER_PACKAGES=(openssh-server pure-ftpd rclone openssl)
# The wizard keeps the passwords of its publish targets in the desktop's
# keyring (Secret Service) through QtKeychain; its window test talks to a
# real gnome-keyring on a private D-Bus session.
ZELVORA_BUILD_PACKAGES+=(qtkeychain-qt6-dev)
ZELVORA_SERVER_PACKAGES+=(gnome-keyring dbus)
# The range of an AVIF's alpha, from its AV1 sequence header.
ZELVORA_BUILD_PACKAGES+=(libdav1d-dev)
# Videos: probe, poster frame, remux and conversion over FFmpeg's libraries.
ZELVORA_BUILD_PACKAGES+=(libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libswresample-dev)
# The tests make their HEIC, AVIF, WebP, PNG and TIFF pictures with the
# formats' own tools, and tag them with exiftool.
ZELVORA_PICTURE_TOOL_PACKAGES=(libheif-examples libavif-bin webp imagemagick
  libimage-exiftool-perl)
# The video tests make their clips with the ffmpeg tool; bench/video_bench.sh
# times our conversion against it.
ZELVORA_PICTURE_TOOL_PACKAGES+=(ffmpeg)
# The fuzz targets (fuzz/): clang with libFuzzer and its sanitizers.
ZELVORA_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# bench/speed_bench.sh: djpeg to compare with, GNU time for the peak memory.
ZELVORA_BENCH_PACKAGES=(libjpeg-turbo-progs time)
# bench/publish_bench.sh: what a publish is compared with, to the same sshd.
ZELVORA_BENCH_PACKAGES+=(rsync lftp openssh-server openssh-client)
# bench/formats_bench.sh also decodes with dwebp, avifdec and heif-convert.
ZELVORA_BENCH_PACKAGES+=("${ZELVORA_PICTURE_TOOL_PACKAGES[@]}")
# The browser check of finished galleries. Node.js and npm count as present
# when their commands are (the machine may carry its own Node.js build, which
# Debian's npm package would conflict with).
ZELVORA_BROWSER_PACKAGES=(chromium libimage-exiftool-perl)
command -v node >/dev/null 2>&1 || ZELVORA_BROWSER_PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || ZELVORA_BROWSER_PACKAGES+=(npm)

# scripts/window-shot: the wizard on a virtual screen, photographed.
ZELVORA_SCREEN_PACKAGES=(xvfb openbox xdotool imagemagick)

# ensure_packages PKG... : installs the packages that are not installed yet.
# bench_make_photos BUILD KEPT COUNT WIDTH HEIGHT : COUNT photo-like JPEGs
# in the folder KEPT (photoNNNN.jpg), made once and kept between runs.
bench_make_photos() {
  local build=$1 kept=$2 count=$3 width=$4 height=$5 i file
  mkdir -p "$kept"
  for i in $(seq 1 "$count"); do
    file=$(printf '%s/photo%04d.jpg' "$kept" "$i")
    [ -s "$file" ] || "$build/zelvora-test-pictures" jpeg "$width" "$height" "$file" "$i"
  done
}

# bench_publish_gallery BUILD COUNT WORK : the publishing benchmarks'
# gallery, COUNT photos of 640x480 (kept in BUILD/bench-publish-pictures)
# copied into WORK/src and made into WORK/gallery; prints "FILES BYTES" of
# what a publish sends of it.
bench_publish_gallery() {
  local build=$1 count=$2 work=$3 pictures="$1/bench-publish-pictures/$2"
  bench_make_photos "$build" "$pictures" "$count" 640 480
  mkdir -p "$work/src"
  cp "$pictures"/photo*.jpg "$work/src/"
  "$build/zelvora-make" --quiet --folder "$work/src" "$work/gallery" > /dev/null
  echo "$(find "$work/gallery" -type f ! -name '.zelvora-index*' ! -name ImageIndex.igl | wc -l)" \
    "$(du -sb --exclude='.zelvora-index*' --exclude=ImageIndex.igl "$work/gallery" | cut -f1)"
}

# bench_publish_photo_added BUILD WORK : one photo more in WORK/src, and the
# gallery made again.
bench_publish_photo_added() {
  "$1/zelvora-test-pictures" jpeg 640 480 "$2/src/photo_new.jpg" 99999
  "$1/zelvora-make" --quiet --folder "$2/src" "$2/gallery" > /dev/null
}

# bench_free_port : a TCP port that is free on 127.0.0.1.
bench_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# bench_photos BUILD KEPT COUNT WIDTH HEIGHT DEST : the same photos, also
# linked, or copied, into DEST.
bench_photos() {
  local kept=$2 count=$3 dest=$6 i file
  bench_make_photos "$1" "$kept" "$count" "$4" "$5"
  mkdir -p "$dest"
  for i in $(seq 1 "$count"); do
    file=$(printf '%s/photo%04d.jpg' "$kept" "$i")
    ln "$file" "$dest/" 2>/dev/null || cp "$file" "$dest/"
  done
}

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# use_ccache : ZELVORA_LAUNCHER gets the CMake options that put ccache in
# front of the compilers, when it is there. Paths are taken relative to the
# checkout and the build folder is left out of the hash, so a fresh clone in
# another folder still finds what an earlier build compiled.
use_ccache() {
  ZELVORA_LAUNCHER=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$ZELVORA_ROOT" CCACHE_NOHASHDIR=true
    ZELVORA_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
}

# configure_build_dir DIR [cmake options...] : configures only.
configure_build_dir() {
  local dir=$1; shift
  use_ccache
  cmake -S "$ZELVORA_ROOT" -B "$ZELVORA_ROOT/$dir" -G Ninja "${ZELVORA_LAUNCHER[@]}" "$@" >/dev/null
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  configure_build_dir "$@"
  cmake --build "$ZELVORA_ROOT/$1" --parallel "$(nproc)"
}

# run_fuzzers SECONDS : builds fuzz/ with clang into build-fuzz/, writes the
# seed corpora and runs every target it built (each fuzz_* program, so a
# target added to fuzz/CMakeLists.txt runs without more ado) for SECONDS
# over its corpus, as many at once as there are processors (each target
# runs on one). A crash stops with the input kept in build-fuzz/artifacts/;
# put it into tests/regressions/ once it is mended.
run_fuzzers() {
  local seconds=$1
  local dir="$ZELVORA_ROOT/build-fuzz"
  use_ccache
  CC=clang CXX=clang++ cmake -S "$ZELVORA_ROOT/fuzz" -B "$dir" -G Ninja "${ZELVORA_LAUNCHER[@]}" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target fuzzers
  rm -rf "$dir/seeds"
  "$dir/make_seeds" "$dir/seeds"
  mkdir -p "$dir/artifacts"
  local jobs target targets=() failed=() pids=()
  jobs=$(nproc)
  for target in "$dir"/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] && targets+=("${target##*/fuzz_}")
  done
  echo "-- ${#targets[@]} targets, ${seconds} s each, $jobs at once"
  # Every target runs as long as the others: the oldest ends first. Only
  # these processes are waited for, not what the caller runs beside them.
  for target in "${targets[@]}"; do
    [ ${#pids[@]} -lt "$jobs" ] || wait "${pids[${#pids[@]} - jobs]}" || true
    run_fuzzer "$dir" "$target" "$seconds" &
    pids+=($!)
  done
  wait "${pids[@]}" || true
  for target in "${targets[@]}"; do
    if [ -f "$dir/$target.failed" ]; then
      failed+=("$target")
      echo "-- $target FAILED" >&2
      tail -n 40 "$dir/$target.log" >&2
    else
      printf -- '-- %s: %s\n' "$target" \
        "$(grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/$target.log" || echo done)"
    fi
  done
  [ ${#failed[@]} -eq 0 ] || { echo "fuzz targets failed: ${failed[*]}" >&2; return 1; }
}

# run_fuzzer DIR TARGET SECONDS : one target of run_fuzzers; a failure
# leaves DIR/TARGET.failed beside its log.
run_fuzzer() {
  local dir=$1 target=$2 seconds=$3 dict=()
  rm -f "$dir/$target.failed"
  mkdir -p "$dir/corpus/$target"
  [ -f "$ZELVORA_ROOT/fuzz/$target.dict" ] && dict=(-dict="$ZELVORA_ROOT/fuzz/$target.dict")
  "$dir/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/$target-" \
    "$dir/corpus/$target" "$dir/seeds/$target" >"$dir/$target.log" 2>&1 \
    || touch "$dir/$target.failed"
}
