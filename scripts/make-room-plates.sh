# Sourced by make-skins.sh (it gives root, hash and the manifest list).
# Room plates: res-src/rooms/<gameId>_bg<limit>.svg and
# <gameId>_pass<limit>.svg, one pair per room row with its name and
# threshold drawn in, become res/platform/lobbyUi/res/rooms/*.png, the names
# the room list looks up by the row's atom type id and threshold.
room_plates() {
  local out="$root/res/platform/lobbyUi/res/rooms" svg name png n=0
  mkdir -p "$out"
  for svg in "$root"/res-src/rooms/*.svg; do
    [ -e "$svg" ] || continue
    name="$(basename "$svg" .svg)"
    png="$out/$name.png"
    rsvg-convert --format=png --output="$png" "$svg"
    manifest+=("    \"res-src/rooms/$name.svg\": {\"sha256\": \"$(hash "$svg")\", \"outputs\": {\"res/platform/lobbyUi/res/rooms/$name.png\": \"$(hash "$png")\"}}")
    n=$((n + 1))
  done
  echo "make-skins: $n room plates into res/platform/lobbyUi/res/rooms/"
}
