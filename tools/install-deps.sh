#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# This list is the one place that names them; safe to run again.
set -euo pipefail

PACKAGES=(
  # toolchain; clang builds the libFuzzer targets
  g++ cmake ninja-build pkg-config git clang libclang-rt-14-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmarks compare with OpenSSL's digests and two JSON parsers, the
  # suggestion search with fzf
  libssl-dev nlohmann-json3-dev rapidjson-dev fzf
  # core libraries
  libcrypto++-dev libboost-regex-dev
  # web transfer and documents: compression, zip archives, HTTP
  zlib1g-dev libminizip-dev libcurl4-openssl-dev
  # the encoder plug-in stand-in
  libflac++-dev libflac-dev
  # system services: X screen saver and DPMS, GUIDs
  libx11-dev libxext-dev libxss-dev uuid-dev
  # XML: the checker the tests compare with, and the parsers the benchmark compares with
  libxml2-utils libxml2-dev libpugixml-dev
  # tools the tests use: checksums, a virtual X display, locales
  coreutils xvfb xauth locales zip unzip curl openssl python3
  # the self-update tests make and read Debian packages with dpkg-deb
  dpkg
  # audio tools that make and check test files
  sox flac python3-mutagen eyed3
  # ffmpeg and ffprobe make and check MP4 and DSD test files; numpy and scipy check the DSD filters
  ffmpeg python3-numpy python3-scipy
  # the MP4 benchmark compares with libavformat's demuxer
  libavformat-dev
  # the encoder plug-in's Apple Lossless encoder
  libavcodec-dev
  # the MP4 plug-in decodes AAC with FAAD2; faad's output checks it
  libfaad-dev faad
  # the image library stand-in: drawing, text, picture files and its fixed font
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev fonts-dejavu-core
  # picture fixtures for the image tests; pixman for the drawing benchmark
  imagemagick libpixman-1-dev
  # window tests: key and pointer events, property read-back, a window manager,
  # the server's cursor image, two clipboard tools; GTK 2 and GTK 3 are the
  # peers of the event-loop benchmark, GTK 2 also of the edit-model benchmark
  xdotool x11-utils libxtst-dev openbox libxfixes-dev xclip xsel libgtk2.0-dev libgtk-3-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Date and number tests run under a comma-decimal locale too.
LOCALES=(de_DE.UTF-8 en_US.UTF-8)
for l in "${LOCALES[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')"; then
    $SUDO sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    need_gen=1
  fi
done
if [ -n "${need_gen:-}" ]; then
  $SUDO locale-gen
fi
