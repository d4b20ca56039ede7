#!/usr/bin/env bash
# Installs the Debian packages that cellduel needs, quietly: one line naming
# what is being installed, apt-get's whole log only when it fails.
#   scripts/install-deps.sh          what building and playing need
#   scripts/install-deps.sh --test   and what the tests, benchmarks and fuzzers need too
#   scripts/install-deps.sh --web    and what the browser build needs (./web.sh)
set -euo pipefail

packages=(cmake ninja-build g++ libsdl2-dev libpng-dev zlib1g-dev pkg-config)
if [[ "${1:-}" == "--web" ]]; then
  # Debian's emscripten (with its node), and python3 to serve the page.
  packages+=(emscripten nodejs python3)
fi
if [[ "${1:-}" == "--test" ]]; then
  # GoogleTest and Google Benchmark; make for the sanitizer run; clang for the
  # sanitizer and fuzzing builds; an X server, a key sender and python3 for the
  # window test; emscripten and a driven browser for the web page; vde2,
  # nftables and iproute2 (ip, for the namespaces) for the network tests.
  packages+=(libgtest-dev libbenchmark-dev make clang clang-format libclang-rt-dev xvfb xdotool
    x11-utils python3 emscripten nodejs chromium chromium-driver python3-selenium vde2 nftables iproute2)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
  else
    echo "cellduel: these Debian packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root. As root, run:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    echo "then run this command again." >&2
    exit 1
  fi
fi

echo "cellduel: installing ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/cellduel-install-XXXXXX")
trap 'rm -f "$log"' EXIT
if ! { "${as_root[@]}" apt-get update -q &&
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"; } \
  >"$log" 2>&1; then
  echo "cellduel: installing the packages failed; apt-get said:" >&2
  cat "$log" >&2
  exit 1
fi
