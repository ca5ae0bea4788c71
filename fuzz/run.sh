#!/usr/bin/env bash
# Runs the harnesses built by fuzz/build.sh, each for the given seconds (60 by default),
# or only the one named (zip, font or glyph), with bounds on the memory of the process and
# of any one allocation. New inputs go into build/fuzz/corpus (zip),
# build/fuzz/font-corpus (font) and build/fuzz/glyph-corpus (glyph); a crash, leak or
# oversized allocation stops the run and leaves its input in build/fuzz/ as crash-*,
# leak-* or oom-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
seconds="${1:-60}"
only="${2:-}"
cd "$out"
run() {
    "./$1" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=64 \
        -max_len=65536 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/" "$out/$2"
}
if [ -z "$only" ] || [ "$only" = zip ]; then run zip_fuzzer corpus; fi
if [ -z "$only" ] || [ "$only" = font ]; then run font_fuzzer font-corpus; fi
if [ -z "$only" ] || [ "$only" = glyph ]; then run glyph_fuzzer glyph-corpus; fi
