#!/usr/bin/env bash
# Every --help and every --json output of the command line, byte for byte against the
# files in GOLDEN_DIR: scripts read them, so a change must be meant. The temporary
# program folder reads as WORK. With --update as a fourth argument the files are rewritten.
# Usage: golden_output_test.sh CLI DATA_DIR GOLDEN_DIR [--update]
set -euo pipefail
cli="$1" data="$2" golden="$3" update="${4:-}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cp -r "$data/IOLink_StaDef" "$data/IODD_Catalog" "$work/"
run() { "$cli" --program-dir "$work" "$@"; }
mkdir "$work/out"
capture() {  # name, command...
  local name="$1"; shift
  local code=0
  run "$@" >"$work/out/$name" 2>/dev/null || code=$?
  sed -i -e "s|$work|WORK|g" -e 's/"date": "[0-9 :-]*"/"date": "DATE"/' "$work/out/$name"
  echo "exit $code" >>"$work/out/$name"
}
run new P >/dev/null
run bind P 1 Demo-Devices-AH4-20261212-IODD1.1.xml >/dev/null
run bind P 2 Demo-Devices-PS200-20261212-IODD1.1.xml >/dev/null
run pd P 2 in '#2' bit=0 gradient=0,5 >/dev/null 2>&1  # onto the bit of #1: an overlap
run var P 2 67 enable=yes value=3 position=600 bit=0 read-position=610 read-bit=0 read-time=20 time=500 on-change=yes >/dev/null 2>&1
run event P 2 '#1' enable=yes timeout=250 mnemonic=E1 >/dev/null 2>&1
run pin P 2 pin2-read=yes pin2-position=700 pin2-bit=3 >/dev/null 2>&1
run set P WebServer_Password=abc >/dev/null
capture show-P show P --json
capture show-P-1 show P 1 --json
capture show-P-2 show P 2 --json
capture show-P-3 show P 3 --json
capture check-P check P --json
capture map-P map P --json
capture export-P export P --format json
capture catalog-list catalog list --json
run pd P 2 in '#2' bit=1 >/dev/null 2>&1
run build P >/dev/null
capture image-report-P inspect P --json
cp "$work/PROJECTS/P/bin/bank2.bin" "$work/old.bin"
run pin P 1 timeout=250 >/dev/null
run build P >/dev/null
capture diff-P diff "$work/old.bin" "$work/PROJECTS/P/bin/bank2.bin" --json
capture list list --json
# Every command's help in one file, each under the line that asks for it.
help() {  # command words...
  echo "== $* --help" >>"$work/out/help"
  capture one-help "$@" --help
  cat "$work/out/one-help" >>"$work/out/help"
  rm "$work/out/one-help"
}
help
for command in $("$cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'); do
  help "$command"
  for sub in $("$cli" "$command" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'); do
    help "$command" "$sub"
  done
done
if [ "$update" = --update ]; then
  rm -f "$golden"/*
  cp "$work/out/"* "$golden/"
  exit 0
fi
status=0
for f in "$work/out/"*; do
  name="$(basename "$f")"
  if [ ! -f "$golden/$name" ]; then echo "FAILED: no golden file for $name"; status=1; continue; fi
  diff -u "$golden/$name" "$f" || { echo "FAILED: $name differs"; status=1; }
done
for g in "$golden/"*; do
  [ -f "$work/out/$(basename "$g")" ] || { echo "FAILED: $(basename "$g") is no longer written"; status=1; }
done
exit $status
