#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (only the missing ones).
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libwebp-dev zlib1g-dev libtiff-dev libfontconfig-dev libfreetype-dev
  libcurl4-openssl-dev libzip-dev libsane-dev libsane1 sane-utils
  qtkeychain-qt6-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils mupdf-tools python3-fonttools python3-aiosmtpd openssl unzip
  e2fsprogs gnome-keyring dbus locales fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra zbar-tools chromium
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The configuration and PDF tests also run under a Polish locale.
if ! locale -a 2>/dev/null | grep -qi '^pl_PL.utf8$'; then
  $SUDO sed -i 's/^# *pl_PL.UTF-8 UTF-8/pl_PL.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
