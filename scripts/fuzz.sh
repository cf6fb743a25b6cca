#!/usr/bin/env bash
# Builds the libFuzzer harness of the decoders we read by hand (BMP, ICO/CUR, PCX) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes each briefly from the committed
# reference files; then PNG, JPEG and GIF through the decode entry the window system uses,
# from their committed seeds; then the scraper path the same way. Fails on a crash, a
# sanitizer report, a leak, a hang, memory past the limit or a scrape that differs from the
# text rules.
# FUZZ_SECONDS sets the time per harness (default 20); give it more for a longer run.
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
for kind in bmp ico pcx png jpeg gif; do
  case $kind in
    bmp) decoder=DecodeBmp; seeds=(tests/platform/decode/reference/*.bmp) ;;
    ico) decoder=DecodeIcon; seeds=(tests/platform/decode/reference/*.ico tests/platform/decode/reference/*.cur) ;;
    pcx) decoder=DecodePcx; seeds=(tests/platform/decode/reference/*.pcx) ;;
    png|jpeg|gif) decoder=platform::DecodeImage; seeds=(tests/platform/decode/fuzz/seeds/$kind/*) ;;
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

# The scraper path: page bytes to listed records, each checked against a plain reference of
# the text rules (tests/core/fuzz/scraper_fuzzer.cpp), from the committed seed pages.
# The GBK tables are made from iconv first, as the build does.
clang++ -std=c++20 -O1 -I"$top" tools/make_gbk_tables.cpp -o "$out/make_gbk_tables"
"$out/make_gbk_tables" "$out/gbk_tables.cpp"
clang++ "${common[@]}" -fsanitize=fuzzer,address,undefined tests/core/fuzz/scraper_fuzzer.cpp \
  core/byte_scan.cpp core/encoding.cpp "$out/gbk_tables.cpp" core/text.cpp core/scraper.cpp \
  -o "$out/fuzz_scraper"
rm -rf "$out/corpus_scraper"
mkdir -p "$out/corpus_scraper"
echo "fuzzing the scraper for ${seconds}s"
if ! "$out/fuzz_scraper" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/crash_scraper_" \
    "$out/corpus_scraper" tests/core/fuzz/scraper_seeds 2>"$out/fuzz_scraper.log"; then
  tail -n 60 "$out/fuzz_scraper.log"
  echo "fuzzing the scraper failed; the input is in $out/crash_scraper_*" >&2
  status=1
else
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$out/fuzz_scraper.log" || true
fi
exit $status
