# Helpers shared by wine-run and wine-session. Source wine-env.sh first.

# Boots the prefix once; concurrent callers wait on the lock.
wine_boot_prefix() {
  mkdir -p "$KIRELO_WINE_ROOT" "$HOME"
  # ALSA's null device for a run without a sound server: as a whole configuration
  # (ALSA_CONFIG_PATH, wine-env.sh), so that the system's own, which Debian's pulseaudio
  # routes through a server, is not read; and in the home, for a run outside a session.
  printf 'pcm.!default { type null }\nctl.!default { type null }\n' | tee "$KIRELO_WINE_ROOT/alsa-null.conf" \
    > "$HOME/.asoundrc"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.kirelo-booted" ]; then
      echo "wine: booting prefix $WINEPREFIX" >&2
      "${WINEBOOT_CMD[@]}" -i >/dev/null 2>&1 || true
      "${WINESERVER_CMD[@]}" -w
      # Without a window manager, destroying a managed window takes 2 s.
      "${WINE_CMD[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      "${WINESERVER_CMD[@]}" -w
      touch "$WINEPREFIX/.kirelo-booted"
    fi
    # The tests find the save folder under HOME. Wine 8 links the Documents folder there
    # at boot; Wine 10 makes a folder of its own, which becomes the link.
    docs="$WINEPREFIX/drive_c/users/$(id -un)/Documents"
    if [ ! -L "$docs" ]; then
      mkdir -p "$HOME"
      rm -rf "$docs" && ln -sfn "$HOME" "$docs"
    fi
    # Drive Q: is a CD-ROM drive (empty unless a test puts files on it). Wine reads
    # drive types when its server starts, so it is set up here, not by the test.
    if [ ! -f "$WINEPREFIX/.kirelo-cdrom" ]; then
      mkdir -p "$KIRELO_WINE_ROOT/cdrom"
      ln -sfn "$KIRELO_WINE_ROOT/cdrom" "$WINEPREFIX/dosdevices/q:"
      "${WINE_CMD[@]}" reg add 'HKLM\Software\Wine\Drives' /v 'q:' /d cdrom /f >/dev/null 2>&1
      "${WINESERVER_CMD[@]}" -w
      touch "$WINEPREFIX/.kirelo-cdrom"
    fi
    # The menu holds simplified-Chinese texts the Japanese fonts lack. Wine rewrites its
    # font links whenever the code page changes (the Western runs), so the faces of the
    # user interface are replaced by a font that has Japanese and Chinese alike.
    # The name dialog's own face gets the proportional Japanese font, of like widths.
    if [ ! -f "$WINEPREFIX/.kirelo-fonts-3" ]; then
      for face in "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "Tahoma"; do
        "${WINE_CMD[@]}" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'WenQuanYi Micro Hei' /f \
          >/dev/null 2>&1
      done
      for face in "ＭＳ Ｐゴシック" "MS PGothic"; do
        "${WINE_CMD[@]}" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'IPAPGothic' /f >/dev/null 2>&1
      done
      "${WINESERVER_CMD[@]}" -w
      touch "$WINEPREFIX/.kirelo-fonts-3"
    fi
    # Caption buttons are drawn with Marlett. This Wine looks for its own fonts beside
    # its libraries, where Debian's package does not put them, and would draw the
    # letters "0 1 r": the system's font folder is searched at every start, so the
    # font goes there. Only Marlett: Wine's own Tahoma would hide the replacement above.
    if [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
      mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
      cp "$WINE_FONTS/marlett.ttf" "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
  ) 9>"$KIRELO_WINE_ROOT/boot.lock"
}

# Starts Xvfb on a free display number; prints "display pid".
wine_start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  local pid=$!
  local num
  read -r num <"$fifo"
  rm -f "$fifo"
  echo ":$num $pid"
}

# Starts the lane's own sound server: Debian's pulseaudio with a null sink, which
# consumes sound in real time as a player's desktop does, its socket in
# $KIRELO_WINE_ROOT/pulse/native (under the project, so Wine 10's root sees it too);
# prints its pid once the socket is there.
wine_start_pulse() {
  local dir="$KIRELO_WINE_ROOT/pulse"
  rm -rf "$dir"
  mkdir -p "$dir"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --disallow-exit \
    --load="module-null-sink sink_name=kirelo_null" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --log-target=file:"$dir/log.txt" </dev/null >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 200); do
    [ -S "$dir/native" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$pid"
}
