#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Corvanta need.
# zlib1g-dev is listed because libxlsxwriter's pkg-config file links -lz, which its -dev package
# does not pull in. libminizip-dev and libexpat1-dev read a saved workbook back. dpkg-dev unpacks
# oneTBB's source package for CI's ThreadSanitizer build.
# Quick when everything is present: apt-get runs only for missing packages.
set -eu

PACKAGES="
  g++ make cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6test6
  libsqlite3-dev libxlsxwriter-dev zlib1g-dev libminizip-dev libexpat1-dev libcsv-dev libtbb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl fonts-dejavu-core
  clang libclang-rt-14-dev dpkg-dev
"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done

if [ -z "$missing" ]; then
  echo "All build and test packages are installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
