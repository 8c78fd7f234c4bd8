# Sourced by the Wine tools: one prefix, one home and one set of settings per build tree.
_tools_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${KIRELO_WINE_ROOT:=$(cd "$_tools_dir/.." && pwd)/build/wine}"
export KIRELO_WINE_ROOT
export WINEPREFIX="$KIRELO_WINE_ROOT/prefix"
export WINEARCH=win32
# The prefix's Documents folder links to the HOME current at boot, so HOME is ours too.
export HOME="$KIRELO_WINE_ROOT/home"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINE_D3D_CONFIG="renderer=gdi"
export WINEDEBUG="${WINEDEBUG:--all}"
# Code page 932 unless a run asks for another system (KIRELO_LANG=en_US.UTF-8: 1252).
export LANG="${KIRELO_LANG:-ja_JP.UTF-8}"
export LC_ALL="$LANG"
unset LANGUAGE
