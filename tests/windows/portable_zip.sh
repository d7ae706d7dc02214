# Sourced by the checks of the portable Windows ZIP: a work folder removed at the end,
# `fail`, and `unpack_portable_zip BUILD_DIR`, which makes the ZIP with cpack, unpacks it
# and sets `top` to the folder it unpacks to.
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
unpack_portable_zip() {
  (cd "$1" && cpack -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  local zip
  zip="$(ls "$work"/cpack/*.zip)"
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  top="$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)"
  [[ "$(basename "$top")" == cf52816-[0-9]* ]] || fail "the ZIP unpacks to $(basename "$top")"
}
