#!/usr/bin/env bash
# Makes the movies of the scenarios that no tool of ours made, as games ship them, with
# Debian's ffmpeg (not needed by make test: the bit-exact flags make the same bytes on
# every run, so the clips are kept in tests/e2e/clips/):
# - green.mpg: three seconds of 320 x 240 green in MPEG-1 video, a 440 Hz tone in
#   MPEG-1 Layer II sound, in an MPEG program stream;
# - cinepak.avi: three seconds of 320 x 240 red in Cinepak pictures, a 440 Hz tone in
#   16-bit PCM sound, in an AVI file.
#   usage: tools/make_clips.sh [FOLDER]
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/e2e/clips}
exact=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact)
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x00C000:s=320x240:r=25:d=3" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" \
  -c:v mpeg1video -b:v 200k -c:a mp2 -b:a 64k -ac 1 "${exact[@]}" -f mpeg "$out/green.mpg"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0xC00000:s=320x240:r=25:d=3" \
  -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=3" \
  -c:v cinepak -c:a pcm_s16le -ac 1 "${exact[@]}" "$out/cinepak.avi"
