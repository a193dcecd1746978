# Installs the Debian packages the build needs that are missing (needs root
# or sudo). Sourced by test-all.sh and run-example.sh; pass "--with-fuzzer"
# to add clang and its runtime for the fuzz run.
vel_install_dependencies() {
  local packages=(
    build-essential cmake ninja-build ccache pkg-config
    googletest libgtest-dev libbenchmark-dev
    libgeos-dev libgeos++-dev libgdal-dev gdal-bin libcairo2-dev libfreetype-dev
    libsqlite3-dev libpolyclipping-dev libshp-dev librapidxml-dev libeigen3-dev
    libproj-dev libcgal-dev libgmp-dev libssl-dev python3-gdal libigraph-dev libpcre2-dev
    fonts-dejavu-core
  )
  [[ "${1:-}" == --with-fuzzer ]] && packages+=(clang libclang-rt-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
  fi
}
