#!/usr/bin/env bash
# Installs the Debian packages that the named presets need, and only those that are missing, so a
# prepared machine is left alone and needs no network.
#   scripts/install-deps.sh linux32 win32 ...   (no preset: every preset)
# SONAQ_SKIP_DEPS=1 skips this step for those who manage packages themselves; SONAQ_CLANG_VERSION
# picks the clang of the fuzz build (default 14).
set -euo pipefail

[ "${SONAQ_SKIP_DEPS:-0}" = 1 ] && exit 0
clang_version=${SONAQ_CLANG_VERSION:-14}

common=(cmake make python3 googletest nlohmann-json3-dev)
packages_for() {
    case $1 in
        # valgrind runs the plain Linux build's memcheck tests.
        # The plot test checks its SVG with xmllint and renders it with rsvg-convert.
        # sox is the reference the conversions are measured against.
        # ffmpeg runs the decode lines check prints for compressed audio.
        linux32) echo g++ g++-multilib valgrind libc6-dbg:i386 libxml2-utils librsvg2-bin sox ffmpeg ;;
        # The version resources are read back by the system's Python with pefile.
        win32) echo g++-mingw-w64-i686 wine wine32:i386 libxml2-utils librsvg2-bin python3-pefile sox ;;
        asan32) echo g++ g++-multilib lib32asan8 lib32ubsan1 libxml2-utils librsvg2-bin sox ;;
        fortify32) echo g++ g++-multilib libxml2-utils librsvg2-bin sox ;;
        # clang builds 32-bit code against the multilib C++ library.
        fuzz32) echo g++-multilib "clang-$clang_version" "libclang-rt-$clang_version-dev" ;;
        *) echo "install-deps: unknown preset '$1'" >&2; return 1 ;;
    esac
}

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(linux32 win32 asan32 fortify32 fuzz32)
wanted=("${common[@]}")
for preset in "${presets[@]}"; do
    list=$(packages_for "$preset")
    read -r -a more <<<"$list"
    wanted+=("${more[@]}")
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# i386 packages need the architecture known to dpkg before apt can find them.
needs_i386=false
for package in "${missing[@]}"; do
    [[ $package == *:i386 ]] && needs_i386=true
done
architecture=""
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
    architecture="dpkg --add-architecture i386 && "
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root, or set SONAQ_SKIP_DEPS=1 to skip this check:" >&2
    echo "  sudo sh -c '${architecture}apt-get update && apt-get install -y ${missing[*]}'" >&2
    exit 1
fi

[ -n "$architecture" ] && dpkg --add-architecture i386
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
