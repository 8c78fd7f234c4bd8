#!/usr/bin/env bash
# Makes tests/e2e/clips/green.mpg, the movie of the scenarios that no tool of ours made:
# three seconds of 320 x 240 green in MPEG-1 video, a 440 Hz tone in MPEG-1 Layer II
# sound, in an MPEG program stream, by Debian's ffmpeg. The bit-exact flags make the same
# bytes on every run, so the clip is kept in the repository and the suite needs no
# encoder.   usage: tools/make_mpeg_clip.sh [OUTPUT]
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/e2e/clips/green.mpg}
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0x00C000:s=320x240:r=25:d=3" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" \
  -c:v mpeg1video -b:v 200k -c:a mp2 -b:a 64k -ac 1 \
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -f mpeg "$out"
