#!/usr/bin/env bash
# Bytes a browser loads from a modern gallery against the classic one made
# from the same pictures in the same run: the start page of a 500-picture
# gallery before any scroll (all 500 on page 1), and the page of one 12 MP
# photo on a phone (390 x 844, device scale 3).
#   bench/modern_pages_bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/modern_pages_bench.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[ -d "$here/../tests/e2e/node_modules/playwright-core" ] ||
  (cd "$here/../tests/e2e" && npm ci --no-audit --no-fund --silent)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/many" "$work/photo"
for i in $(seq 1 500); do
  "$build/zelvora-test-pictures" jpeg $((600 + i % 7 * 40)) $((450 + i % 5 * 30)) \
    "$work/many/p$(printf %03d "$i").jpg" "$i"
done
"$build/zelvora-test-pictures" jpeg 4000 3000 "$work/photo/photo.jpg" 1
"$build/zelvora-test-pictures" jpeg 4000 3000 "$work/photo/photo2.jpg" 2
one_page=(--set ThumbTableRowCount=125 --set ThumbTableColumnCount=4)
for style in classic modern; do
  "$build/zelvora-make" --quiet --folder "$work/many" "${one_page[@]}" --set PageStyle=$style \
    "$work/many-$style" > /dev/null
  "$build/zelvora-make" --quiet --folder "$work/photo" --set PageStyle=$style \
    "$work/photo-$style" > /dev/null
done
cat > "$work/job.json" <<JSON
[
  {"label": "500 pictures, page1.html, laptop 1280x800, classic", "dir": "$work/many-classic", "page": "page1.html", "screen": "laptop"},
  {"label": "500 pictures, page1.html, laptop 1280x800, modern", "dir": "$work/many-modern", "page": "page1.html", "screen": "laptop"},
  {"label": "500 pictures, page1.html, phone 390x844@3, classic", "dir": "$work/many-classic", "page": "page1.html", "screen": "phone"},
  {"label": "500 pictures, page1.html, phone 390x844@3, modern", "dir": "$work/many-modern", "page": "page1.html", "screen": "phone"},
  {"label": "12 MP photo, image2.html (last), phone, classic", "dir": "$work/photo-classic", "page": "image2.html", "screen": "phone"},
  {"label": "12 MP photo, image2.html (last), phone, modern", "dir": "$work/photo-modern", "page": "image2.html", "screen": "phone"},
  {"label": "12 MP photo, image1.html + next fetched ahead, phone, modern", "dir": "$work/photo-modern", "page": "image1.html", "screen": "phone", "settle": 2500}
]
JSON
printf '12 MP photo: %s bytes as published\n' "$(stat -c %s "$work/photo-modern/images/photo2.jpg")"
node "$here/page_bytes.mjs" "$work/job.json"
