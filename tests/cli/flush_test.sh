#!/usr/bin/env bash
# A save reaches the disk before it replaces the old file: under strace, every temporary
# file the command line renames over a configuration file was flushed (fsync or
# fdatasync) before its rename. Without it a power cut can leave an empty file under the
# right name. Skipped where strace is missing (./test installs it).
# Usage: flush_test.sh CLI DATA_DIR
set -euo pipefail
cli="$1" data="$2"
if ! command -v strace >/dev/null; then
  echo "SKIPPED: strace is not installed"
  exit 77
fi
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cp -r "$data/IOLink_StaDef" "$data/IODD_Catalog" "$work/"
"$cli" --program-dir "$work" new P >/dev/null
traced() {  # command...: its system calls of interest into $work/trace
  # A sanitizer build's leak check cannot run under ptrace: it is off for the traced run.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$work/trace" \
    "$cli" --program-dir "$work" "$@" >/dev/null
}
check() {  # what was saved: the files whose renames must follow a flush
  python3 - "$work/trace" "$@" <<'PY'
import re, sys
trace, names = sys.argv[1], sys.argv[2:]
flushed, checked, problems = set(), [], []
for line in open(trace, encoding="utf-8", errors="replace"):
    m = re.search(r'\b(?:fsync|fdatasync)\(\d+<([^>]*)>\) = 0', line)
    if m:
        flushed.add(m.group(1))
        continue
    m = re.search(r'\brename(?:at2?)?\((?:[^,]*, )?"([^"]*)", (?:[^,]*, )?"([^"]*)"', line)
    if m and " = 0" in line and any(m.group(2).endswith("/" + n) for n in names):
        checked.append(m.group(2))
        if m.group(1) not in flushed:
            problems.append(f"{m.group(1)} renamed over {m.group(2)} without a flush before")
missing = [n for n in names if not any(c.endswith("/" + n) for c in checked)]
if missing:
    problems.append("no rename of a temporary over " + ", ".join(missing) + " seen")
for p in problems:
    print("FAILED:", p)
sys.exit(1 if problems else 0)
PY
}
traced set P Modbus_TCP_Slave_Port=1502
check ParGen.xml
traced bind P 1 Demo-Devices-PS200-20261212-IODD1.1.xml
check IOLink_SetAccess.xml Demo-Devices-PS200-20261212-IODD1.1.xml
echo "every save was flushed before its rename"
