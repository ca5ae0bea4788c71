#!/usr/bin/env bash
# Runs the zip and inflate harness, or with "ftp" the FTP client harness (both built by
# fuzz/build.sh), for the given seconds (60 by default), with bounds on the memory of the
# process and of any one allocation. New
# inputs go into build/fuzz/corpus; a crash, leak or oversized allocation stops the run
# and leaves its input in build/fuzz/ as crash-*, leak-* or oom-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
seconds="${1:-60}"
harness="${2:-zip}"
cd "$out"
if [ "$harness" = ftp ]; then
    # The FTP client against a server that plays the input (fuzz/ftp/).
    exec ./ftp_fuzzer -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=64 \
        -max_len=16384 -timeout=30 -print_final_stats=1 -artifact_prefix="$out/ftp-" \
        "$out/ftp-corpus"
fi
exec ./zip_fuzzer -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=64 \
    -max_len=65536 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
