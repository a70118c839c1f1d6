#!/usr/bin/env bash
# Installs every Debian and npm package that building, running and testing Vantrix needs.
# Idempotent: when everything is present it only checks and returns within seconds.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

apt_packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl xz-utils
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libarchive-dev libssl-dev libcurl4-openssl-dev libxml2-dev
  libx11-dev libxext-dev libxrandr-dev libxfixes-dev libxtst-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xtest0-dev
  xvfb xauth x11-utils x11-xserver-utils x11-xkb-utils xdotool xclip dbus dbus-x11 xdg-utils
  webkit2gtk-driver
  chromium fonts-noto-color-emoji
  libopencv-dev libpolyclipping-dev libpng-dev
  libxcb-keysyms1-dev libxcb-xkb-dev libdbusmenu-glib-dev libnotify-dev libxss-dev libglib2.0-bin
  libatspi2.0-dev at-spi2-core
  fonts-noto-cjk fonts-dejavu-core imagemagick
  openbox webp-pixbuf-loader libwebp-dev qrencode gsettings-desktop-schemas
  dconf-gsettings-backend dconf-service dconf-cli
  python3 openssl
  ffmpeg pulseaudio pulseaudio-utils libpulse-dev
)

# Only the benchmarks compare against these (and load the machine with stress-ng);
# `setup.sh --bench` adds them.
bench_packages=(flameshot tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim stress-ng)
if [ "${1:-}" = "--bench" ]; then apt_packages+=("${bench_packages[@]}"); fi

missing=()
for p in "${apt_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page toolchain: reinstall only when the lock file changed since the last install.
if [ -f "$root/pages/package-lock.json" ]; then
  stamp="$root/pages/node_modules/.vantrix-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/pages/package-lock.json" "$stamp"; then
    echo "setup: installing page packages"
    (cd "$root/pages" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$root/pages/package-lock.json" "$stamp"
  fi
fi

for extra in "$here"/setup.d/*.sh; do
  [ -e "$extra" ] || continue
  bash "$extra" "$root"
done
echo "setup: ready"
