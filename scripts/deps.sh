#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need, when missing.
# The package manager is asked only when something is missing, so a second run installs
# nothing and needs neither root nor a free package manager.
#   --check   print the missing packages and fail when there are any; never install.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config ccache git python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc qt6-serialport-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  postgresql postgresql-client odbc-postgresql unixodbc unixodbc-dev libpq-dev
  libarchive-dev 7zip libfftw3-dev
  libnetcdf-dev gmt-gshhg-low gmt-gshhg-high gmt-gshhg-full
  fonts-noto-cjk xvfb xauth openbox
  poppler-utils
  libxlsxwriter-dev python3-openpyxl
  qt6-translations-l10n xdg-utils
  clang libclang-rt-14-dev
  gpsbabel
  librapidcheck-dev libreoffice-calc-nogui python3-uno
)
missing=()
for p in "${PKGS[@]}"; do
  # The package's own state only ("installed"), so a held package counts as present.
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
    missing+=("$p")
  fi
done
if [ "${1:-}" = "--check" ]; then
  if [ ${#missing[@]} -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
