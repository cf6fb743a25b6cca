#!/usr/bin/env bash
# Builds the libFuzzer harness of the decoders we read by hand (BMP, ICO/CUR, PCX) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes each briefly from the committed
# reference files. Fails on a crash, a sanitizer report, a leak, a hang or memory past the limit.
# FUZZ_SECONDS sets the time per format (default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=build-fuzz
seconds=${FUZZ_SECONDS:-20}
mkdir -p "$out/obj"

common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=all -I"$top")
objects=()
for source in platform/decode/*.cpp; do
  object="$out/obj/$(basename "${source%.cpp}").o"
  clang++ "${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$source" -o "$object"
  objects+=("$object")
done

status=0
for kind in bmp ico pcx; do
  case $kind in
    bmp) decoder=DecodeBmp; seeds=(tests/platform/decode/reference/*.bmp) ;;
    ico) decoder=DecodeIcon; seeds=(tests/platform/decode/reference/*.ico tests/platform/decode/reference/*.cur) ;;
    pcx) decoder=DecodePcx; seeds=(tests/platform/decode/reference/*.pcx) ;;
  esac
  clang++ "${common[@]}" -fsanitize=fuzzer,address,undefined -DFUZZ_DECODER="$decoder" \
    tests/platform/decode/fuzz/decode_fuzzer.cpp "${objects[@]}" -lpng -ljpeg -lgif -lz \
    -o "$out/fuzz_$kind"
  # A fresh corpus each run, grown from the seeds: the run stays short and repeatable.
  rm -rf "$out/corpus_$kind" "$out/seeds_$kind"
  mkdir -p "$out/corpus_$kind" "$out/seeds_$kind"
  cp "${seeds[@]}" "$out/seeds_$kind/"
  echo "fuzzing $kind for ${seconds}s"
  if ! "$out/fuzz_$kind" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/crash_${kind}_" \
      "$out/corpus_$kind" "$out/seeds_$kind" 2>"$out/fuzz_$kind.log"; then
    tail -n 60 "$out/fuzz_$kind.log"
    echo "fuzzing $kind failed; the input is in $out/crash_${kind}_*" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$out/fuzz_$kind.log" || true
  fi
done
exit $status
