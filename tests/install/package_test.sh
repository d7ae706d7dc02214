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
man_pages="./usr/share/man/man1/cf52816.1.gz ./usr/share/man/man1/cf52816-cli.1.gz"
for f in ./usr/bin/cf52816 ./usr/bin/cf52816-cli ./usr/share/cf52816/IOLink_StaDef/IODD-StandardDefinitions1.1.xml \
         $man_pages ./usr/share/bash-completion/completions/cf52816-cli ./usr/share/doc/cf52816/json/export.schema.json \
         ./usr/share/doc/cf52816/copyright ./usr/share/doc/cf52816/changelog.Debian.gz ./usr/share/doc/cf52816/changelog.gz \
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

# What is inside works: the pages render without a warning, the changelog is Debian's,
# the completion completes, and lintian finds no error.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for page in $man_pages; do
  warnings="$(MANWIDTH=80 man --warnings -l "$root/$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page: $warnings"
  MANWIDTH=80 man -l "$root/$page" 2>/dev/null | grep -q "SEE ALSO" || fail "$page does not render"
done
MANWIDTH=80 man -l "$root/usr/share/man/man1/cf52816-cli.1.gz" 2>/dev/null | grep -q "catalog add" ||
  fail "the CLI's page lacks a command of its table"
MANWIDTH=80 man -l "$root/usr/share/man/man1/cf52816-cli.1.gz" 2>/dev/null | grep -q "/usr/share/doc/cf52816/json" ||
  fail "the CLI's page does not say where the JSON schemas are"
zcat "$root/usr/share/doc/cf52816/changelog.Debian.gz" >"$work/changelog"
dpkg-parsechangelog -l "$work/changelog" -S Version | grep -qx "$(dpkg-deb --field "$deb" Version)" ||
  fail "the changelog's version is not the package's"
complete_line() {  # the words offered for a command line ending where the cursor is
  PATH="$root/usr/bin:$PATH" bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _cf52816_cli cf52816-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"; echo "${COMPREPLY[*]}"' _ \
    "$root/usr/share/bash-completion/completions/cf52816-cli" "$@"
}
[ "$(complete_line cf52816-cli bui)" = "build" ] || fail "sub-commands: $(complete_line cf52816-cli bui)"
[ "$(complete_line cf52816-cli catalog a)" = "add" ] || fail "catalog's commands: $(complete_line cf52816-cli catalog a)"
mkdir -p "$work/p"
"$root/usr/bin/cf52816-cli" --program-dir "$work/p" new Line1 >/dev/null || fail "new in $work/p"
[ "$(complete_line cf52816-cli --program-dir "$work/p" build L)" = "Line1" ] ||
  fail "configuration names: $(complete_line cf52816-cli --program-dir "$work/p" build L)"
[ "$(complete_line cf52816-cli export --sep)" = "--separator" ] || fail "options: $(complete_line cf52816-cli export --sep)"
# A name with a blank stays one word; listed values are offered for positionals and options.
"$root/usr/bin/cf52816-cli" --program-dir "$work/p" new "Line 2" >/dev/null || fail "new \"Line 2\" in $work/p"
[ "$(complete_line cf52816-cli --program-dir "$work/p" build 'Line\ ')" = 'Line\ 2' ] ||
  fail "a name with a blank: $(complete_line cf52816-cli --program-dir "$work/p" build 'Line\ ')"
[ "$(complete_line cf52816-cli mode Line1 1 D)" = "Disable DIn DOut" ] || fail "modes: $(complete_line cf52816-cli mode Line1 1 D)"
[ "$(complete_line cf52816-cli export Line1 --format h)" = "html" ] ||
  fail "formats: $(complete_line cf52816-cli export Line1 --format h)"
[ "$(complete_line cf52816-cli export Line1 --separator '')" = '\, \;' ] ||
  fail "separators: $(complete_line cf52816-cli export Line1 --separator '')"
# A language file's name is offered as it is, never run: this one would make PWNED.
mkdir -p "$work/p/LANGUAGE" "$work/cwd"
: >"$work/p/LANGUAGE/"'$(touch${IFS}PWNED).lng'
offered="$(cd "$work/cwd" && complete_line cf52816-cli --program-dir "$work/p" --language '')"
[ ! -e "$work/cwd/PWNED" ] || fail "completing --language ran a command named in a language file's name"
[ "$offered" = '\$\(touch\$\{IFS\}PWNED\)' ] || fail "language names: $offered"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }

archive="$(tar tzf "$tgz")"
top="$(head -1 <<<"$archive" | cut -d/ -f1)"
[ "$top" = "cf52816-$(dpkg-deb --field "$deb" Version | cut -d- -f1)" ] || fail "the archive unpacks to $top"
for f in CF52816 cf52816-cli IOLink_StaDef/IODD-StandardDefinitions1.1.xml LANGUAGE/English.lng MASTER/ README.txt LICENSE \
         json/show.schema.json; do
  grep -qx "$top/$f" <<<"$archive" || fail "$f is not in the portable archive"
done
# The portable folder works where it is unpacked.
tar xzf "$tgz" -C "$work"
"$work/$top/cf52816-cli" new "Line 1" >/dev/null && [ -d "$work/$top/PROJECTS/Line 1" ] || fail "portable run"
echo "package and archive hold the program"
