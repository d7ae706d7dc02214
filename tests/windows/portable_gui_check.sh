#!/usr/bin/env bash
# The portable Windows ZIP with the window: unpacked, every DLL the programs and the Qt
# plugins import is beside them or Windows' own, the licences and Qt's source notice are
# there, and the configurator starts under Wine on a virtual display and shows its main window.
# Usage: portable_gui_check.sh WINDOWS_GUI_BUILD_DIR
set -euo pipefail
build="$1"
wine=/usr/lib/wine/wine64
source "$(dirname "$0")/portable_zip.sh"
unpack_portable_zip "$build"
for f in CF52816.exe cf52816-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll tls/qschannelbackend.dll licenses/qt6-base/copyright source/qt6-base/WHERE.txt \
         LANGUAGE/Deutsch.lng LANGUAGE/Italiano.lng; do
  [ -e "$top/$f" ] || fail "$f is not in the ZIP"
done
# Each import is Windows' own (found in Wine's system folder) or a file of the ZIP.
system=$(ls "${WINEPREFIX:-$HOME/.wine}/drive_c/windows/system32" | tr 'A-Z' 'a-z')
shipped=$(cd "$top" && find . -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
while IFS= read -r binary; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    grep -qxF "$dll" <<<"$shipped" && continue
    grep -qxF "$dll" <<<"$system" && continue
    [[ "$dll" == api-ms-win-* ]] && continue  # Windows' API sets, resolved by the loader
    fail "${binary#$top/} needs $dll, which is neither in the ZIP nor Windows' own"
  done
done < <(find "$top" -iname '*.exe' -o -iname '*.dll')
# No mingw runtime beside the programs: it is linked into each of them.
ls "$top" | grep -qiE '^lib(stdc|gcc|winpthread)' && fail "a mingw runtime DLL is in the ZIP"

# Started from the unpacked folder alone (no Qt on WINEPATH) on a virtual display: it finds
# its platform plugin and its main window appears.
# The display of the running Wine server (the stage's), or one of its own.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=":$(( 200 + RANDOM % 300 ))"
  Xvfb "$DISPLAY" -screen 0 1280x900x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
fi
(cd "$top" && exec "$wine" ./CF52816.exe >"$work/start.log" 2>&1) &
program=$!
shown=""
for _ in $(seq 120); do
  shown=$(xdotool search --onlyvisible --name 'Configurator CF52816' 2>/dev/null | head -n 1) && [ -n "$shown" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.5
done
kill "$program" 2>/dev/null || true
[ -n "$shown" ] || { cat "$work/start.log"; fail "CF52816.exe showed no window when started from the ZIP"; }
echo "portable Windows ZIP: the window starts from it alone, every DLL it needs is in it"
