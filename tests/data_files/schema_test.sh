#!/usr/bin/env bash
# Validates the device descriptions we ship (the demo catalog and our standard
# definitions) against the official IODD 1.1 schema set. The real vendor files are
# the controls: if they stop validating, the schema set or xmllint is at fault,
# not our files; and a plainly invalid description must be refused, so a pass
# is never vacuous.
# Usage: schema_test.sh XSD_DIR CATALOG_DIR STADEF_DIR REAL_IODD_DIR
set -uo pipefail
xsd="$1" catalog="$2" stadef="$3" real="$4"
command -v xmllint >/dev/null || { echo "xmllint is missing (Debian package libxml2-utils)"; exit 1; }
failed=0
validate() {  # SCHEMA FILE...
  local schema="$1"; shift
  xmllint --noout --schema "$xsd/$schema" "$@" 2>&1 | grep -v ' validates$'
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
iodd11() { grep -l 'xmlns="http://www.io-link.com/IODD/2010/10"' "$@"; }

mapfile -t controls < <(iodd11 "$real"/*.xml)
[ "${#controls[@]}" -gt 0 ] || { echo "no real IODD 1.1 files in $real"; exit 1; }
validate IODD1.1.xsd "${controls[@]}" || { echo "CONTROL FAILED: real device descriptions do not validate"; failed=1; }
validate IODD-StandardDefinitions1.1.xsd "$real/standard/IODD-StandardDefinitions1.1.xml" ||
  { echo "CONTROL FAILED: the real standard definitions do not validate"; failed=1; }

bad="$(mktemp)"; trap 'rm -f "$bad"' EXIT
printf '<IODevice xmlns="http://www.io-link.com/IODD/2010/10"><DocumentInfo version="V1.1"/></IODevice>\n' > "$bad"
if validate IODD1.1.xsd "$bad" >/dev/null; then echo "CONTROL FAILED: an invalid description was accepted"; failed=1; fi

shopt -s nullglob
for f in "$catalog"/*.xml; do
  if iodd11 "$f" >/dev/null; then
    validate IODD1.1.xsd "$f" || { echo "FAILED: $f"; failed=1; }
  else
    echo "not checked (no schema set for its IODD revision): $f"
  fi
done
# The pictures a shipped description names ship beside it.
for f in "$catalog"/*.xml; do
  for pic in $(grep -oE '(name|deviceSymbol|deviceIcon|connectionSymbol)="[^"]+\.(png|PNG)"' "$f" | cut -d'"' -f2 | sort -u); do
    [ -f "$catalog/$pic" ] || { echo "FAILED: $f names the picture $pic, which is not in $catalog"; failed=1; }
  done
done
validate IODD-StandardDefinitions1.1.xsd "$stadef/IODD-StandardUnitDefinitions1.1.xml" ||
  { echo "FAILED: $stadef/IODD-StandardUnitDefinitions1.1.xml"; failed=1; }
validate IODD-StandardDefinitions1.1.xsd "$stadef/IODD-StandardDefinitions1.1.xml" ||
  { echo "FAILED: $stadef/IODD-StandardDefinitions1.1.xml"; failed=1; }
[ "$failed" -eq 0 ] && echo "all shipped IODD 1.1 files validate"
exit "$failed"
