#!/usr/bin/env bash
# Installs the Debian packages that are missing: with no argument what building and running the
# program needs, with --tests also what the tests, benchmarks and fuzz targets need, with
# --screenshots also what scripts/screenshot.sh needs. Running it again is quick and changes
# nothing.
set -euo pipefail

program=(
  g++ cmake ninja-build pkg-config
  libssl-dev
  libgmime-3.0-dev libxxhash-dev
  libpff-dev libbfio-dev
  qt6-base-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  librsvg2-bin
)
# Packages are installed without what they only recommend, so what the tests need from those is
# named here: SASL's PLAIN for mbsync, `file` for cpack's Debian packages, the window tests' fonts.
tests=(
  libgtest-dev libgmock-dev libgsf-1-dev
  clang libclang-rt-14-dev
  curl python3 fetchmail getmail6 isync libsasl2-modules mpop offlineimap3 neomutt
  pff-tools pst-utils
  openssl
  thunderbird
  xvfb xauth
  fonts-dejavu-core fonts-dejavu-extra
  at-spi2-core python3-pyatspi dbus-x11
  appstream desktop-file-utils dpkg-dev file
)
screenshots=(
  xvfb xauth
  openbox
  imagemagick
)

case "${1:-}" in
  "") packages=("${program[@]}") ;;
  --tests) packages=("${program[@]}" "${tests[@]}") ;;
  --screenshots) packages=("${program[@]}" "${screenshots[@]}") ;;
  *) echo "usage: install-deps.sh [--tests | --screenshots]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
