#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing cellduel need.
#   scripts/install-deps.sh          what building and playing need
#   scripts/install-deps.sh --test   and what the tests need too
set -euo pipefail

packages=(make cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libinih-dev libgtest-dev libbenchmark-dev)
if [[ "${1:-}" == "--test" ]]; then
  # clang for the sanitizer and fuzzing builds, an X server and a key sender for the window test.
  packages+=(clang clang-format libclang-rt-dev xvfb xdotool x11-utils python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "cellduel: installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "cellduel: these Debian packages are missing, and installing them needs root." >&2
  echo "Run this, then try again:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
