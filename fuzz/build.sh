#!/usr/bin/env bash
# Builds the libFuzzer harnesses into build/fuzz/ with clang: the libraries with coverage
# and AddressSanitizer, the harness linked with libFuzzer. Also writes a small seed
# corpus (build/fuzz/corpus) of valid zlib streams and zip archives, and one
# (build/fuzz/font-corpus) of font records, embedding strings and configuration files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g -O1"

# Tools run during the build (the string-table compiler) carry the same instrumentation.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root/fuzz" -B "$out" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address"
cmake --build "$out" --target zip_fuzzer font_fuzzer glyph_fuzzer

python3 "$root/fuzz/make_seeds.py" "$out/corpus" "$out/font-corpus"
mkdir -p "$out/glyph-corpus"
echo "Built $out/zip_fuzzer, $out/font_fuzzer and $out/glyph_fuzzer; run them with fuzz/run.sh [seconds] [zip|font|glyph]"
