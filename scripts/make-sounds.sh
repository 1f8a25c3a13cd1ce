#!/usr/bin/env bash
# Writes the short sounds the client plays (res/audio/, res/platform/sound/):
# tones and chords synthesised with sox, encoded as MP3 (libsox-fmt-mp3).
# Ours, regenerable, and there so that no normal run logs a missing file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v sox >/dev/null || { echo "make-sounds: sox missing (sox, libsox-fmt-mp3)" >&2; exit 1; }

# A soft looping pad: three sine voices, slow tremolo, faded at both ends.
pad() {  # pad OUT SECONDS F1 F2 F3
  sox -q -n -r 44100 -c 1 -C 64 "$1" synth "$2" sine "$3" sine "$4" sine "$5" remix 1-3 \
    tremolo 0.25 30 gain -14 fade q 0.6 "$2" 0.8
}
# A short pluck: a decaying tone, optionally a second one above it.
pluck() {  # pluck OUT SECONDS FREQ [FREQ2]
  local voices=(sine "$3")
  [ $# -ge 4 ] && voices+=(sine "$4")
  sox -q -n -r 44100 -c 1 -C 64 "$1" synth "$2" "${voices[@]}" ${4:+remix 1-2} gain -8 fade q 0.004 "$2" "$(awk -v d="$2" 'BEGIN { print d * 0.8 }')"
}

mkdir -p "$root/res/audio" "$root/res/platform/sound"
pad   "$root/res/audio/hall_bg.mp3"             8 220 277.18 329.63
pad   "$root/res/audio/background.mp3"          8 196 246.94 293.66
pad   "$root/res/platform/sound/background.mp3" 8 174.61 220 261.63
pluck "$root/res/audio/click_audio.mp3"         0.07 1320
pluck "$root/res/audio/sound_button.mp3"        0.12 880 1320
pluck "$root/res/platform/sound/sound_button.mp3" 0.12 880 1320
pluck "$root/res/platform/sound/sound_close.mp3"  0.15 660 440
echo "make-sounds: 7 sounds"
