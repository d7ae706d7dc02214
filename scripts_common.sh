# Shared by ./run and ./test: installs what is missing and builds the program folder.
# Sourced, not run.

# What the build needs (the test and benchmark libraries too: one configuration serves
# ./run and ./test), then what only the tests run.
CF_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-private-dev libpugixml-dev libcli11-dev libzip-dev libsqlite3-dev libmodbus-dev libgtest-dev libgmock-dev libbenchmark-dev"
CF_TEST_PACKAGES="mbpoll python3-pymodbus libxml2-utils dpkg-dev file desktop-file-utils appstream python3-jsonschema lintian bash-completion strace"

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

# One set of flags for ./run and ./test, so that one builds on what the other built.
# Warnings stay warnings here (a newer compiler must not stop a user's build); .ci/run
# makes them errors in its own folder. ccache is used when it is there.
cf_configure() {
  local dir="$1"
  local launcher=""
  command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCF52816_WERROR=OFF $launcher >/dev/null
}

# cf_build DIR [TARGET...]: everything, or only the targets named.
cf_build() {
  local dir="$1"; shift
  cf_configure "$dir"
  local targets=()
  [ "$#" -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# `apt-get source` needs deb-src entries; they are added beside the machine's own
# entries (same mirrors and suites) when none is there.
cf_enable_sources() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Adding deb-src entries for apt-get source"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/cf52816-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/cf52816-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}
