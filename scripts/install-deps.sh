#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian and Ubuntu
# (apt-get); other systems: see the README.
set -euo pipefail
# clang and its runtimes build the sanitizer run and the fuzz targets; lld
# links both builds; stress-ng keeps the cores busy for
# scripts/stress-tests.sh; the window checks ask the X server for a window's
# size through libxcb (found with pkg-config).
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev lld qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
      desktop-file-utils stress-ng python3 pkg-config libxcb1-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  echo "install-deps: installed ${missing[*]}"
else
  echo "install-deps: nothing was missing (${#pkgs[@]} packages installed already)"
fi
