#!/usr/bin/env bash
# Runs one libFuzzer target of the readers for a given time.
#   scripts/fuzz.sh fuzz_ptx|fuzz_dds|fuzz_tga|fuzz_bmp|fuzz_check|fuzz_library SECONDS
# Installs clang and its fuzzer runtime when missing, builds the fuzz tree in
# build-fuzz, seeds the run from the test corpus and the regression folder,
# and copies every crash, timeout or out-of-memory input into
# tests/fuzz-regressions/<kind>/ so that the test suite replays it.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 fuzz_ptx|fuzz_dds|fuzz_tga|fuzz_bmp|fuzz_check|fuzz_library SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
# Inputs may grow to a few hundred 4x4 blocks, or the largest seed. The
# library's target takes PTX and DDS seeds alike; its findings are kept in
# a folder of its own.
case "$target" in
    fuzz_ptx) kind=ptx; seeds=(ptx); max_len=65536 ;;
    fuzz_dds) kind=dds; seeds=(dds); max_len=262144 ;;
    fuzz_tga) kind=tga; seeds=(tga); max_len=65536 ;;
    fuzz_bmp) kind=bmp; seeds=(bmp); max_len=65536 ;;
    fuzz_check) kind=ptx; seeds=(ptx); max_len=65536 ;;
    fuzz_library) kind=library; seeds=(ptx dds); max_len=262144 ;;
    *) echo "unknown target '$target' (fuzz_ptx, fuzz_dds, fuzz_tga, fuzz_bmp, fuzz_check or fuzz_library)" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

missing=()
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    missing+=(libclang-rt-14-dev)
fi
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Both targets may be started at once, one per core: they take turns to build.
mkdir -p "$build"
(
    flock 9
    cmake -S "$root" -B "$build" -G Ninja -DTEXMILL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$build" -j2 --target "$target"
) 9>"$build/.build-lock"

run=$build/run-$target
mkdir -p "$run/corpus" "$run/artifacts"
# Flattened names keep files of the same name in different folders apart.
for seed_kind in "${seeds[@]}"; do
    while IFS= read -r -d '' seed; do
        relative=${seed#"$root"/}
        cp -f "$seed" "$run/corpus/${relative//\//_}"
    done < <(find "$root/tests/corpus/$seed_kind" "$root/tests/fuzz-regressions/$seed_kind" \
                 -type f -iname "*.$seed_kind" -print0)
done

status=0
"$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$run/artifacts/" "$run/corpus" || status=$?

found=0
for artifact in "$run"/artifacts/crash-* "$run"/artifacts/timeout-* "$run"/artifacts/oom-* \
                "$run"/artifacts/leak-*; do
    [ -e "$artifact" ] || continue
    mkdir -p "$root/tests/fuzz-regressions/$kind"
    cp -f "$artifact" "$root/tests/fuzz-regressions/$kind/$(basename "$artifact").$kind"
    echo "finding kept as tests/fuzz-regressions/$kind/$(basename "$artifact").$kind"
    found=1
done
if [ $found -ne 0 ] || [ $status -ne 0 ]; then
    exit 1
fi
