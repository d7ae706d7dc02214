#!/usr/bin/env bash
# Makes the Debian package and the portable archive with cpack and looks inside them.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
(cd "$build" && cpack -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/*.deb)"; tgz="$(ls "$work"/*.tar.gz)"
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for f in ./usr/bin/CF52816 ./usr/bin/cf52816-cli ./usr/share/cf52816/IOLink_StaDef/IODD-StandardDefinitions1.1.xml \
         ./usr/share/cf52816/LANGUAGE/English.lng ./usr/share/cf52816/LANGUAGE/Deutsch.lng \
         ./usr/share/cf52816/IODD_Catalog/Demo-Devices-PS200-20261212-IODD1.1.xml \
         ./usr/share/applications/example.korvex.CF52816.desktop ./usr/share/metainfo/example.korvex.CF52816.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/cf52816.svg ./usr/share/icons/hicolor/48x48/apps/cf52816.png; do
  grep -qx "$f" <<<"$contents" || fail "$f is not in the package"
done
grep -q "keep" <<<"$contents" && fail "a .keep placeholder is in the package"
dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || fail "the package does not depend on Qt: $(dpkg-deb --field "$deb" Depends)"
desktop-file-validate "$(dirname "$0")/../../packaging/example.korvex.CF52816.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$(dirname "$0")/../../packaging/example.korvex.CF52816.metainfo.xml" || fail "metainfo"

archive="$(tar tzf "$tgz")"
top="$(head -1 <<<"$archive" | cut -d/ -f1)"
for f in CF52816 cf52816-cli IOLink_StaDef/IODD-StandardDefinitions1.1.xml LANGUAGE/English.lng MASTER/; do
  grep -qx "$top/$f" <<<"$archive" || fail "$f is not in the portable archive"
done
# The portable folder works where it is unpacked.
tar xzf "$tgz" -C "$work"
"$work/$top/cf52816-cli" new "Line 1" >/dev/null && [ -d "$work/$top/PROJECTS/Line 1" ] || fail "portable run"
echo "package and archive hold the program"
