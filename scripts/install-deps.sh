#!/usr/bin/env bash
# Installs what building and testing the project needs on a Debian 12
# machine: the native toolchain, mingw-w64 for 32-bit Windows, Wine (32-bit),
# clang's libFuzzer, and the libraries, peers and real text the tools,
# tests and benchmarks use.
# Runs as root, non-interactive; packages already present are skipped.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
  libcli11-dev libinih-dev libutfcpp-dev libicu-dev
  opencc libopencc-dev libopencc-data nkf pkg-config
  # real text for tests, benchmarks and training (the ko man pages come
  # with man-db)
  manpages-zh manpages-ja fortunes-zh man-db
  # more real text for the detector's model and its held-out evaluation
  # (w3m first: it stands for the browser gimp-help-ko asks for)
  debian-faq-zh-cn debian-reference-zh-tw maint-guide-zh-tw debian-faq-ko
  w3m gimp-help-ko
  # peers, and the tools the tests, benchmarks and packaging use
  icu-devtools hyperfine help2man bash-completion
  libuchardet-dev uchardet enca python3-charset-normalizer
  cargo librust-encoding-rs-dev
  llvm lld
  pybind11-dev python3-pybind11 python3-dev python3-pytest
  python3-dask python3-distributed
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run this script as root" >&2
  exit 2
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q "${missing[@]}"
