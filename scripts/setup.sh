#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks, the
# fuzzers and the demo need. Packages install without their recommendations,
# so a recommendation that is needed is named here; scripts/check-deps.sh checks it.
# As root it installs what is missing; otherwise it prints the one command to run.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libgl-dev
  # only recommended by qt6-base-dev; Qt6UiTools' CMake files need Qt6OpenGL
  libqt6opengl6-dev
  # clang builds the fuzzers; libclang-rt-14-dev (only recommended) holds libFuzzer
  clang libclang-rt-14-dev
  passwd  # useradd/userdel: tests that need a second user
  qt6-translations-l10n  # qtbase_de.qm: Qt's standard dialogs in German
  xdg-utils  # xdg-email: "Datei / Senden" hands the file to the mail program
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
