#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Does nothing when every package is already present, so repeated runs stay fast.
set -euo pipefail

KL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5sql5-mysql
  libqt5xmlpatterns5-dev libqt5webkit5-dev
  libqca-qt5-2-dev libqca-qt5-2-plugins libquazip1-qt5-dev
  libclips-dev libsingleapplication-dev libssl-dev zlib1g-dev
  mariadb-server mariadb-client libmariadb-dev
  xvfb xauth apache2 apache2-utils openssl python3 unzip zip
)

# Only tools/fuzz.sh needs these: the fuzz build uses clang's libFuzzer and sanitizers.
KL_FUZZ_PACKAGES=(clang)

# kl_missing_packages [package ...]: those not installed (by default of KL_PACKAGES).
kl_missing_packages() {
  local p missing=()
  [ "$#" -gt 0 ] || set -- "${KL_PACKAGES[@]}"
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

# kl_install_deps [package ...]: installs those missing (by default of KL_PACKAGES).
kl_install_deps() {
  local missing
  missing=$(kl_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  # The packaged database server must not start on its own: the client runs its own.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod +x /usr/sbin/policy-rc.d
    local cleanup_policy=1
  fi
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
  if [ "${cleanup_policy:-0}" = 1 ]; then $sudo rm -f /usr/sbin/policy-rc.d; fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  kl_install_deps
fi
