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
cmake --build "$out" --target zip_fuzzer ftp_fuzzer font_fuzzer

python3 "$root/fuzz/make_seeds.py" "$out/corpus" "$out/font-corpus"
# The FTP harness starts from a well-behaved session: banner, log-on, a passive listing
# and download, ZevaFast mode with its framing; data after the 0xFF byte.
mkdir -p "$out/ftp-corpus"
printf '220 Ready\r\n331 Password\r\n230 In\r\n200 Type\r\n227 Passive (@)\r\n150 List\r\n226 Done\r\n200 Type\r\n227 Passive (@)\r\n150 File\r\n226 Done\r\n200 Fast\r\n150 List\r\na\r\nb\x04226 Done\r\n150 File\r\ndata\x04226 Sent\r\n\xffline one\r\nline two\r\n' > "$out/ftp-corpus/seed-session"
echo "Built the harnesses in $out; run them with fuzz/run.sh [seconds] [zip|ftp|font]"
