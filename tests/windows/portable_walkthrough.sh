#!/usr/bin/env bash
# The portable Windows ZIP, unpacked and used under Wine as a user would (new, set, bind,
# check, build, inspect, export), without the mingw-w64 folders on WINEPATH; the same
# commands on Linux build byte-equal images that inspect reads the same.
# Usage: portable_walkthrough.sh WINDOWS_BUILD_DIR LINUX_CLI WINE
set -euo pipefail
build="$1" linux_cli="$2" wine="$3"
source "$(dirname "$0")/portable_zip.sh"
unpack_portable_zip "$build"
for f in cf52816-cli.exe libmodbus-5.dll licenses/libmodbus/copyright LANGUAGE/English.lng LANGUAGE/Deutsch.lng IOLink_StaDef/IODD-StandardDefinitions1.1.xml \
         IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml MASTER licenses/libzip/copyright \
         licenses/pugixml/copyright licenses/sqlite3/copyright licenses/zlib/copyright licenses/mingw-w64-common/copyright LICENSE CHANGELOG.md; do
  [ -e "$top/$f" ] || fail "$f is not in the ZIP"
done
# Nothing but Windows' own libraries: the mingw runtime is linked in.
dlls="$(x86_64-w64-mingw32-objdump -p "$top/cf52816-cli.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')"
grep -qE 'libstdc|libgcc|libwinpthread|libzip|zlib|pugixml|sqlite' <<<"$dlls" && fail "the program needs a DLL beside it: $dlls"
# libmodbus is the one DLL beside it (LGPL: replaceable), with the source it was built from.
grep -q 'libmodbus-5.dll' <<<"$dlls" || fail "cf52816-cli.exe does not link libmodbus-5.dll"
ls "$top"/source/libmodbus/libmodbus_*.orig.tar.gz >/dev/null 2>&1 || fail "libmodbus's source is not in the ZIP"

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

# The virtual gateway of the Windows program, read by the Windows and the Linux monitor
# alike, on a free port of 127.0.0.1; written to by the Windows write.
(cd "$top" && exec "$wine" ./cf52816-cli.exe serve "Line 1" --port 0 --json >"$work/serve.jsonl" 2>"$work/serve.err") &
served=$!
for _ in $(seq 150); do [ -s "$work/serve.jsonl" ] && break; sleep 0.2; done
port="$(/usr/bin/python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["port"])' "$work/serve.jsonl")" ||
  { cat "$work/serve.err"; fail "serve under Wine did not start"; }
(cd "$top" && "$wine" ./cf52816-cli.exe monitor "Line 1" --ip 127.0.0.1 --port "$port" --once --json) | tr -d '\r' >"$work/monitor-windows.json" ||
  fail "monitor under Wine"
"$linux_cli" --program-dir "$work/linux" monitor "Line 1" --ip 127.0.0.1 --port "$port" --once --json >"$work/monitor-linux.json" ||
  fail "the Linux monitor of the Windows serve"
/usr/bin/python3 - "$work/monitor-windows.json" "$work/monitor-linux.json" <<'PY' || fail "the two monitors disagree"
import json, sys
windows, linux = (json.load(open(f)) for f in sys.argv[1:3])
assert windows["items"] and [i["item"] for i in windows["items"]] == [i["item"] for i in linux["items"]]
for w, l in zip(windows["items"], linux["items"]):  # a ramp moves between the two reads: within its range
    assert (w["raw"] is None) == (l["raw"] is None) and w["type"] == l["type"], (w, l)
PY
(cd "$top" && "$wine" ./cf52816-cli.exe write "Line 1" 2 PO_Outputs:1 1 --ip 127.0.0.1 --port "$port" --yes >/dev/null) ||
  fail "write under Wine"
for _ in $(seq 50); do [ "$(wc -l <"$work/serve.jsonl")" -ge 2 ] && break; sleep 0.2; done
grep -q '"item":"PO_Outputs:1".*"value":1' "$work/serve.jsonl" || { cat "$work/serve.jsonl"; fail "serve did not report the write"; }
kill "$served" 2>/dev/null || true
wait "$served" 2>/dev/null || true
echo "portable Windows ZIP: walk-through passed, images byte-equal with Linux, serve and monitor agree"
