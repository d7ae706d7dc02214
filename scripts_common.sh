# Shared by ./run and ./test: installs what is missing and builds the program folder.
# Sourced, not run.

CF_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-private-dev libpugixml-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils dpkg-dev file desktop-file-utils appstream libzip-dev"

cf_install_missing() {
  local missing=""
  for p in $CF_PACKAGES "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
  fi
}

cf_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
