#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kolvane needs.
# Idempotent: packages already present are skipped, and apt is touched only when
# something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang-format clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev
  qt6-connectivity-dev qt6-websockets-dev gstreamer1.0-plugins-good
  qcoro-qt6-dev
  fonts-dejavu-core
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libsqlite3-dev
  libwebp-dev libprotobuf-c-dev protobuf-c-compiler libmd4c-dev libicu-dev libfontconfig-dev libxcb1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
