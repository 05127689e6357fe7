#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing VeloMir need.
# Non-interactive; uses sudo when not run as root. Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev libenchant-2-dev
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev libbrotli-dev
  libicu-dev libpcre2-dev libglib2.0-dev libglib2.0-bin libgdk-pixbuf-2.0-dev libpng-dev libx11-dev libxcb1-dev
  libcpp-httplib-dev
  chromium chromium-l10n libnss3-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick dbus openbox curl libgl1-mesa-dri
  at-spi2-core libatspi2.0-dev
  hunspell-nl hunspell-en-us
  desktop-file-utils appstream
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  ffmpeg
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
