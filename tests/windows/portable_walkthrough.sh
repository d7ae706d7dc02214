#!/usr/bin/env bash
# The portable Windows ZIP, unpacked and used under Wine as a user would (new, set, bind,
# check, build, inspect, export), without the mingw-w64 folders on WINEPATH; the same
# commands on Linux build byte-equal images that inspect reads the same.
# Usage: portable_walkthrough.sh WINDOWS_BUILD_DIR LINUX_CLI WINE
set -euo pipefail
build="$1" linux_cli="$2" wine="$3"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
(cd "$build" && cpack -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
zip="$(ls "$work"/cpack/*.zip)"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top="$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)"
[[ "$(basename "$top")" == cf52816-[0-9]* ]] || fail "the ZIP unpacks to $(basename "$top")"
for f in cf52816-cli.exe LANGUAGE/English.lng LANGUAGE/Deutsch.lng IOLink_StaDef/IODD-StandardDefinitions1.1.xml \
         IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml MASTER licenses/libzip/copyright \
         licenses/pugixml/copyright licenses/sqlite3/copyright licenses/zlib/copyright licenses/mingw-w64-common/copyright LICENSE CHANGELOG.md; do
  [ -e "$top/$f" ] || fail "$f is not in the ZIP"
done
# Nothing but Windows' own libraries: the mingw runtime is linked in.
dlls="$(x86_64-w64-mingw32-objdump -p "$top/cf52816-cli.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')"
grep -qE 'libstdc|libgcc|libwinpthread|libzip|zlib|pugixml|sqlite' <<<"$dlls" && fail "the program needs a DLL beside it: $dlls"

unset WINEPATH
commands=(
  "new|Line 1"
  "set|Line 1|Modbus_TCP_Slave_Port=503|IOLink_SelectDevice=GW52816-A1-8A"
  "bind|Line 1|1|Demo-Devices-PS200-20261212-IODD1.1.xml"
  "bind|Line 1|2|Demo-Devices-AH4-20261212-IODD1.1.xml"
  "check|Line 1"
  "build|Line 1"
)
mkdir -p "$work/linux"
cp -r "$top/IOLink_StaDef" "$top/IODD_Catalog" "$top/LANGUAGE" "$work/linux/"
for c in "${commands[@]}"; do
  IFS='|' read -r -a args <<<"$c"
  (cd "$top" && "$wine" ./cf52816-cli.exe "${args[@]}" >>"$work/windows.log" 2>&1) || { cat "$work/windows.log"; fail "windows: ${args[*]}"; }
  "$linux_cli" --program-dir "$work/linux" "${args[@]}" >>"$work/linux.log" 2>&1 || { cat "$work/linux.log"; fail "linux: ${args[*]}"; }
done
for bank in bank1.bin bank2.bin; do
  cmp "$top/PROJECTS/Line 1/bin/$bank" "$work/linux/PROJECTS/Line 1/bin/$bank" || fail "$bank differs between Windows and Linux"
  (cd "$top" && "$wine" ./cf52816-cli.exe inspect "PROJECTS\\Line 1\\bin\\$bank") | tr -d '\r' >"$work/inspect-windows.txt"
  "$linux_cli" inspect "$top/PROJECTS/Line 1/bin/$bank" >"$work/inspect-linux.txt"
  diff "$work/inspect-windows.txt" "$work/inspect-linux.txt" || fail "inspect of $bank reads differently"
  [ -s "$work/inspect-linux.txt" ] || fail "inspect printed nothing"
done
(cd "$top" && "$wine" ./cf52816-cli.exe export "Line 1" -o map.csv) || fail "export"
"$linux_cli" --program-dir "$work/linux" export "Line 1" -o "$work/map.csv"
diff <(tr -d '\r' <"$top/map.csv") <(tr -d '\r' <"$work/map.csv") || fail "the register maps differ"
echo "portable Windows ZIP: walk-through passed, images byte-equal with Linux"
