# Shared set-up for ./play and ./check: installs the Debian packages that are
# missing (and only those), then configures and builds. Sourced, not run.
J36_PACKAGES=(
  g++ cmake ninja-build pkg-config ca-certificates
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

# Extra package lists, one file per feature (scripts/packages.d/*.txt: one
# Debian package a line, # starts a comment). Added to every install.
j36_extra_packages() {
  local f
  for f in "$(dirname "${BASH_SOURCE[0]}")"/packages.d/*.txt; do
    [ -f "$f" ] && sed -e 's/#.*//' "$f" | tr -s ' \t' '\n' | grep -v '^$'
  done
  return 0
}

j36_missing_packages() {
  local p missing=()
  local extra=()
  mapfile -t extra < <(j36_extra_packages)
  for p in "${J36_PACKAGES[@]}" "${extra[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

j36_install_packages() {
  local missing
  missing=$(j36_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo -n); else
      echo "These packages are missing and I am not root: $missing" >&2
      echo "Install them with: apt-get install $missing" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing
}

j36_build() {
  local preset="${1:-dev}"
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
}
