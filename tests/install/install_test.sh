#!/usr/bin/env bash
# Installs into a temporary prefix and uses the installed command line with a temporary
# home: its work lands in the user's data folder, nothing under the prefix changes.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
prefix="$work/prefix" home="$work/home"
mkdir -p "$home"
cmake --install "$build" --prefix "$prefix" --component installed >/dev/null
snapshot() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
before="$(snapshot)"

cli="$prefix/bin/cf52816-cli"
[ -x "$cli" ] || { echo "FAILED: no installed $cli"; exit 1; }
if [ -e "$build/dist/CF52816" ]; then  # the configurator, installed under its lower-case name
  [ -x "$prefix/bin/cf52816" ] && [ ! -e "$prefix/bin/CF52816" ] || { echo "FAILED: no installed cf52816"; exit 1; }
fi
export HOME="$home"
unset XDG_DATA_HOME
user="$home/.local/share/cf52816"
fail() { echo "FAILED: $*"; exit 1; }

"$cli" new "Line 1" | grep -q "^Created configuration Line 1 in /" || fail "new"
[ -d "$user/PROJECTS/Line 1" ] || fail "the configuration is not in $user/PROJECTS"
"$cli" catalog list | grep -q "^Demo-Devices-PS200-20261212-IODD1.1.xml  Demo Devices - PS200" || fail "catalog: $("$cli" catalog list)"
"$cli" bind "Line 1" 1 Demo-Devices-PS200-20261212-IODD1.1.xml | grep -q "bound (IO-Link); checked and saved" || fail "bind"
"$cli" build "Line 1" | grep -q "bin/bank1.bin: 2048 bytes" || fail "build"
[ -s "$user/PROJECTS/Line 1/bin/bank2.bin" ] || fail "no bank2.bin in the user's folder"
[ -f "$user/PROJECTS/Line 1/IODD/Demo-Devices-PS200-20261212-IODD1.1.xml" ] || fail "the device was not copied"
"$cli" lang list | tr '\n' ' ' | grep -qx "Deutsch English Italiano " || fail "languages: $("$cli" lang list)"

# A user's own catalog file hides the shipped one of the same name.
mkdir -p "$user/IODD_Catalog"
cp "$prefix/share/cf52816/IODD_Catalog/Demo-Devices-AH4-20261212-IODD1.1.xml" "$user/IODD_Catalog/"
[ "$("$cli" catalog list | grep -c '^Demo-Devices-AH4')" -eq 1 ] || fail "the AH4 is listed twice"

# XDG_DATA_HOME moves the user's side; --program-dir still names a portable folder.
XDG_DATA_HOME="$work/xdg" "$cli" new "Line 2" >/dev/null
[ -d "$work/xdg/cf52816/PROJECTS/Line 2" ] || fail "XDG_DATA_HOME was not followed"
mkdir "$work/portable"
"$cli" --program-dir "$work/portable" new "Line 3" >/dev/null
[ -d "$work/portable/PROJECTS/Line 3" ] || fail "--program-dir was not followed"

[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot); fail "something was written under the prefix"; }
echo "installed program works from the user's data folder"
