#!/usr/bin/env bash
# Rasterises the sub-game packages' art sources (res-src/games/<package>/*.svg)
# into the packages the local servers publish (games/src/app/game/<package>/res/)
# and writes games/art.manifest.json: the SHA-256 of every source and of the
# PNG made from it, which a test compares (git does not keep file times).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v rsvg-convert >/dev/null || { echo "make-game-art: rsvg-convert missing (librsvg2-bin)" >&2; exit 1; }
hash() { sha256sum "$1" | cut -d' ' -f1; }

manifest=()
for svg in "$root"/res-src/games/*/*.svg; do
  package="$(basename "$(dirname "$svg")")"
  name="$(basename "$svg" .svg)"
  rel="games/src/app/game/$package/res/$name.png"
  mkdir -p "$(dirname "$root/$rel")"
  rsvg-convert --format=png --output="$root/$rel" "$svg"
  manifest+=("    \"res-src/games/$package/$name.svg\": {\"sha256\": \"$(hash "$svg")\", \"outputs\": {\"$rel\": \"$(hash "$root/$rel")\"}}")
done
{ printf '{\n  "sources": {\n'
  (IFS=$'\n'; echo "${manifest[*]}" | sed '$!s/$/,/')
  printf '  }\n}\n'; } >"$root/games/art.manifest.json"
echo "make-game-art: ${#manifest[@]} sources into games/"
