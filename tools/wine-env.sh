# Sourced by the Wine tools: one prefix, one home and one set of settings per build tree
# and Wine. KIRELO_WINE=10 takes Debian 13's Wine 10 from its root (tools/wine10-exec);
# otherwise this machine's Wine runs. The commands are in WINE_CMD, WINESERVER_CMD and
# WINEBOOT_CMD, Wine's own fonts in WINE_FONTS.
_tools_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "${KIRELO_WINE:-}" = 10 ]; then
  : "${KIRELO_WINE_ROOT:=$(cd "$_tools_dir/.." && pwd)/build/wine10}"
  WINE_CMD=("$_tools_dir/wine10-exec" wine)
  WINESERVER_CMD=("$_tools_dir/wine10-exec" wineserver)
  WINEBOOT_CMD=("$_tools_dir/wine10-exec" wineboot)
  WINE_FONTS="$("$_tools_dir/wine10-exec" --root)/usr/share/wine/fonts"
else
  : "${KIRELO_WINE_ROOT:=$(cd "$_tools_dir/.." && pwd)/build/wine}"
  WINE_CMD=(wine)
  WINESERVER_CMD=(wineserver)
  WINEBOOT_CMD=(wineboot)
  WINE_FONTS=/usr/share/wine/fonts
fi
export KIRELO_WINE_ROOT
export WINEPREFIX="$KIRELO_WINE_ROOT/prefix"
export WINEARCH=win32
# The prefix's Documents folder links to the HOME current at boot, so HOME is ours too.
export HOME="$KIRELO_WINE_ROOT/home"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINE_D3D_CONFIG="renderer=gdi"
export WINEDEBUG="${WINEDEBUG:--all}"
# Sound: the lane's own server while its test session runs one (tools/wine-session),
# as on a player's desktop; with KIRELO_SOUND=none, as for a player without one, no
# server and ALSA's null device (a run may give an ALSA configuration of its own).
# Outside a session (make run) the desktop's own server, if any, else the null device.
if [ "${KIRELO_SOUND:-}" = none ]; then
  export PULSE_SERVER="unix:$KIRELO_WINE_ROOT/pulse/none"
  export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-$KIRELO_WINE_ROOT/alsa-null.conf}"
elif [ -S "$KIRELO_WINE_ROOT/pulse/native" ]; then
  export PULSE_SERVER="unix:$KIRELO_WINE_ROOT/pulse/native"
fi
export PULSE_CLIENTCONFIG="$_tools_dir/pulse-client.conf"
# Code page 932 unless a run asks for another system (KIRELO_LANG=en_US.UTF-8: 1252).
export LANG="${KIRELO_LANG:-ja_JP.UTF-8}"
export LC_ALL="$LANG"
unset LANGUAGE
