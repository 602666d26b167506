#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this machine lacks.
# Usage: scripts/setup.sh [--ui] [--fuzz]   (--ui adds the desktop program's packages, --fuzz
#        clang and libFuzzer for scripts/fuzz.sh)
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev)
for option in "$@"; do
    case "$option" in
    --ui) packages+=(qt6-base-dev libx11-dev fonts-dejavu-core xvfb xdotool x11-apps imagemagick) ;;
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
