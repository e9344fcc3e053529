#!/usr/bin/env bash
# The main job: plays the example files through the real module on both builds, writes the
# streams and their plots, and checks each stream against its source.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=build/demo
python3 scripts/make_demo_files.py "$demo"
tone=$demo/tone-48k-stereo.wav
sweep=$demo/sweep-48k-stereo.raw

play() {
    local build=$1
    shift
    case $build in
        linux32) build/linux32/sonaq-host play "$@" ;;
        win32) WINEDEBUG=-all wine build/win32/sonaq-host.exe play "$@" ;;
    esac
}

status=0
for build in linux32 win32; do
    echo "== $build: $tone"
    play "$build" "$tone" --out "$demo/$build-tone.stream" --out-wav "$demo/$build-tone.wav" \
        --plot "$demo/$build-tone.svg"
    echo "== $build: $sweep"
    play "$build" "$sweep" --out "$demo/$build-sweep.stream" --plot "$demo/$build-sweep.svg"
    python3 scripts/verify_demo.py wav "$tone" "$demo/$build-tone.stream" || status=1
    python3 scripts/verify_demo.py wav-back "$tone" "$demo/$build-tone.wav" || status=1
    python3 scripts/verify_demo.py raw "$sweep" "$demo/$build-sweep.stream" || status=1
done
[ $status -eq 0 ] && echo "demo: every stream equals its source" || echo "demo: FAILED"
exit $status
