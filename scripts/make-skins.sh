#!/usr/bin/env bash
# Rasterises the skin sources (res-src/skins/*.svg) into res/ui/ with
# librsvg's converter and writes what goes with them:
#   res/ui/<name>.png          one picture per source, at the source's size
#   res/ui/skins.atlas.json    every skin as a frame, with the cap insets a
#                              source declares in data-cap-insets="l r t b"
#   res/ui/<name>.atlas.json   for a strip declaring data-frames="N": N equal frames
#   res/ui/<name>.plist        the same for a strip that also declares
#                              data-sheet="plist": a sheet the preload lists name
#   res/ui/skins.manifest.json content hashes of each source and its outputs;
#                              a test compares them (git does not keep file times)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/res-src/skins"
out="$root/res/ui"
command -v rsvg-convert >/dev/null || { echo "make-skins: rsvg-convert missing (librsvg2-bin)" >&2; exit 1; }
mkdir -p "$out"

attr() {  # attr FILE NAME: the root element's attribute value, empty when absent
  tr '\n' ' ' <"$1" | sed -n "s/.*<svg [^>]*$2=\"\([^\"]*\)\".*/\1/p"
}
hash() { sha256sum "$1" | cut -d' ' -f1; }

catalogue=()
manifest=()
# Room plates (scripts/make-room-plates.sh).
. "$root/scripts/make-room-plates.sh"; room_plates
for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  png="$out/$name.png"
  rsvg-convert --format=png --output="$png" "$svg"
  w="$(attr "$svg" width)"; h="$(attr "$svg" height)"
  outputs="\"res/ui/$name.png\": \"$(hash "$png")\""
  frames="$(attr "$svg" data-frames)"
  if [ -n "$frames" ]; then
    fw=$((w / frames))
    entries=()
    for ((i = 0; i < frames; i++)); do
      entries+=("$(printf '    "%s_%02d.png": {"x": %d, "y": 0, "w": %d, "h": %d}' "$name" "$i" $((i * fw)) "$fw" "$h")")
    done
    atlas="$out/$name.atlas.json"
    [ "$(attr "$svg" data-sheet)" = plist ] && atlas="$out/$name.plist"
    { printf '{\n  "image": "%s.png",\n  "frames": {\n' "$name"
      (IFS=$'\n'; echo "${entries[*]}" | sed '$!s/$/,/')
      printf '  }\n}\n'; } >"$atlas"
    outputs="$outputs, \"res/ui/$(basename "$atlas")\": \"$(hash "$atlas")\""
  else
    insets="$(attr "$svg" data-cap-insets)"
    entry="$(printf '    "%s.png": {"image": "%s.png", "x": 0, "y": 0, "w": %d, "h": %d' "$name" "$name" "$w" "$h")"
    [ -n "$insets" ] && entry="$entry, \"capInsets\": [$(echo "$insets" | sed 's/ \+/, /g')]"
    catalogue+=("$entry}")
  fi
  manifest+=("    \"res-src/skins/$name.svg\": {\"sha256\": \"$(hash "$svg")\", \"outputs\": {$outputs}}")
done

# Pictures a screen names by path: res-src/pictures/<path>.svg becomes
# res/<path>.png; a strip declaring data-frames="N" and data-frame-names
# (N names) also gets res/<path>.plist with those frames.
while IFS= read -r svg; do
  rel="${svg#"$root/res-src/pictures/"}"
  rel="${rel%.svg}"
  png="$root/res/$rel.png"
  mkdir -p "$(dirname "$png")"
  rsvg-convert --format=png --output="$png" "$svg"
  outputs="\"res/$rel.png\": \"$(hash "$png")\""
  frames="$(attr "$svg" data-frames)"
  if [ -n "$frames" ]; then
    w="$(attr "$svg" width)"; h="$(attr "$svg" height)"
    fw=$((w / frames))
    read -r -a names <<<"$(attr "$svg" data-frame-names)"
    [ "${#names[@]}" -eq "$frames" ] || { echo "make-skins: $rel names ${#names[@]} frames of $frames" >&2; exit 1; }
    entries=()
    for ((i = 0; i < frames; i++)); do
      entries+=("$(printf '    "%s": {"x": %d, "y": 0, "w": %d, "h": %d}' "${names[$i]}" $((i * fw)) "$fw" "$h")")
    done
    atlas="$root/res/$rel.plist"
    { printf '{\n  "image": "%s.png",\n  "frames": {\n' "$(basename "$rel")"
      (IFS=$'\n'; echo "${entries[*]}" | sed '$!s/$/,/')
      printf '  }\n}\n'; } >"$atlas"
    outputs="$outputs, \"res/$rel.plist\": \"$(hash "$atlas")\""
  fi
  manifest+=("    \"res-src/pictures/$rel.svg\": {\"sha256\": \"$(hash "$svg")\", \"outputs\": {$outputs}}")
done < <(find "$root/res-src/pictures" -name '*.svg' 2>/dev/null | LC_ALL=C sort)

{ printf '{\n  "frames": {\n'
  (IFS=$'\n'; echo "${catalogue[*]}" | sed '$!s/$/,/')
  printf '  }\n}\n'; } >"$out/skins.atlas.json"
{ printf '{\n  "catalogue": "%s",\n  "sources": {\n' "$(hash "$out/skins.atlas.json")"
  (IFS=$'\n'; echo "${manifest[*]}" | sed '$!s/$/,/')
  printf '  }\n}\n'; } >"$out/skins.manifest.json"
echo "make-skins: ${#manifest[@]} sources into res/ui/"

# Full-screen pictures: a background source naming data-target="<path>.jpg"
# becomes res/<path>.jpg (librsvg, then SDL2_image for the JPEG).
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
pictures=0
for svg in "$root"/res-src/backgrounds/*.svg; do
  target="$(attr "$svg" data-target)"
  [ -n "$target" ] || continue
  if [ ! -x "$tmp/png2jpg" ]; then
    cc -O2 -o "$tmp/png2jpg" "$root/scripts/png2jpg.c" $(pkg-config --cflags --libs SDL2_image)
  fi
  mkdir -p "$(dirname "$root/res/$target")"
  rsvg-convert --format=png --output="$tmp/picture.png" "$svg"
  "$tmp/png2jpg" "$tmp/picture.png" "$root/res/$target" 90
  pictures=$((pictures + 1))
done
echo "make-skins: $pictures pictures into res/"
"$root/scripts/make-game-art.sh"
