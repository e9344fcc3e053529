#!/usr/bin/env bash
# Installs the Debian packages the two 32-bit builds and their tests need, and only those that are
# missing, so a prepared machine is left alone and needs no network.
set -euo pipefail

packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 googletest wine wine32:i386 python3
    lib32asan8 lib32ubsan1 clang-14 libclang-rt-14-dev valgrind libc6-dbg:i386)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root, for example:" >&2
    echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
fi

# wine32 is an i386 package; the architecture must be known to dpkg before apt can find it.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
