#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and checks them: every file in its place
# and nothing else, the desktop entry, the AppStream metainfo, lintian, the manual pages,
# stripped binaries, dependencies from dpkg-shlibdeps, and a service that reads the
# installed catalogue. A check whose tool is missing is skipped and says which tool.
#   scripts/check-packages.sh [BUILD_DIR]   (build-release by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build-release}
scripts/package.sh "$build" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=$(sed -n 's/^ZEZIZIV_APP_ID:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
program_deb="$build/zeziziv_${version}_${arch}.deb"
service_deb="$build/zeziziv-service_${version}_${arch}.deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

passed=0 failed=0 skipped=0
pass() { echo "  ok    $1"; passed=$((passed + 1)); }
fail() {  # fail <check> <what went wrong>
  echo "  FAIL  $1"
  printf '%s\n' "$2" | sed 's/^/          /'
  failed=$((failed + 1))
}
skip() {  # skip <check> <tool> <package that has it>
  echo "  skip  $1: $2 is not installed (package $3)"
  skipped=$((skipped + 1))
}
have() { command -v "$1" >/dev/null 2>&1; }

echo "== Debian packages of zeziziv $version ($arch)"

# --- Both packages exist under their Debian names and unpack --------------------------
for deb in "$program_deb" "$service_deb"; do
  if [ ! -f "$deb" ]; then
    fail "package file $(basename "$deb")" "missing; $build holds: $(cd "$build" && ls ./*.deb 2>/dev/null)"
    echo "packages: $passed passed, $failed failed, $skipped skipped"
    exit 1
  fi
  dpkg-deb -x "$deb" "$unpacked/$(dpkg-deb -f "$deb" Package)"
done
pass "package files $(basename "$program_deb") and $(basename "$service_deb")"
program_root="$unpacked/zeziziv"
service_root="$unpacked/zeziziv-service"

# --- Every file in its place, with its mode and owner, and nothing else ----------------
check_contents() {  # check_contents <deb> <expected "mode path" lines>
  local actual
  actual=$(dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
  local expected
  expected=$(printf '%s\n' "$2" | sed '/^$/d; s/^\([^ ]*\) /\1 root\/root /' | sort)
  if [ "$actual" = "$expected" ]; then
    pass "contents of $(basename "$1")"
  else
    fail "contents of $(basename "$1")" "$(diff <(echo "$expected") <(echo "$actual") | sed -n 's/^</expected:/p; s/^>/found:   /p')"
  fi
}
check_contents "$program_deb" "
-rwxr-xr-x ./usr/bin/zeziziv
-rw-r--r-- ./usr/share/applications/zeziziv.desktop
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/zeziziv.png
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/zeziziv.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/zeziziv.png
-rw-r--r-- ./usr/share/metainfo/$app_id.metainfo.xml
-rw-r--r-- ./usr/share/man/man1/zeziziv.1.gz
-rw-r--r-- ./usr/share/doc/zeziziv/copyright
-rw-r--r-- ./usr/share/doc/zeziziv/changelog.gz"
check_contents "$service_deb" "
-rwxr-xr-x ./usr/bin/zeziziv-service
-rw-r--r-- ./usr/share/zeziziv-service/catalogue.tsv
-rw-r--r-- ./usr/share/man/man1/zeziziv-service.1.gz
-rw-r--r-- ./usr/share/doc/zeziziv-service/copyright
-rw-r--r-- ./usr/share/doc/zeziziv-service/changelog.gz"

# --- Library dependencies found by dpkg-shlibdeps --------------------------------------
check_depends() {  # check_depends <deb> <libraries its Depends must name>
  local depends missing=""
  depends=$(dpkg-deb -f "$1" Depends)
  for library in "${@:2}"; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || missing+=" $library"
  done
  if [ -z "$missing" ]; then
    pass "Depends of $(basename "$1") from dpkg-shlibdeps"
  else
    fail "Depends of $(basename "$1") from dpkg-shlibdeps" "missing:$missing; Depends: $depends"
  fi
}
check_depends "$program_deb" libc6 libcurl4 libsdl2-2.0-0 libcairo2 libpango-1.0-0 libpng16-16 libjpeg62-turbo libgif7
check_depends "$service_deb" libc6 libjpeg62-turbo libpng16-16

# --- Stripped binaries -----------------------------------------------------------------
if have readelf; then
  unstripped=""
  for binary in "$program_root/usr/bin/zeziziv" "$service_root/usr/bin/zeziziv-service"; do
    if readelf -S -W "$binary" | grep -qE ' \.(symtab|debug_[a-z_]+) '; then
      unstripped+="$(basename "$binary") "
    fi
  done
  if [ -z "$unstripped" ]; then pass "binaries stripped"; else fail "binaries stripped" "symbols or debug information in: $unstripped"; fi
else
  skip "binaries stripped" readelf binutils
fi

# --- The desktop entry -----------------------------------------------------------------
if have desktop-file-validate; then
  # It exits 0 on some errors ("will be fatal in the future"), so its report is read too.
  desktop="$program_root/usr/share/applications/zeziziv.desktop"
  if report=$(desktop-file-validate "$desktop" 2>&1) && ! grep -qE '(error|warning):' <<<"$report"; then
    pass "desktop-file-validate zeziziv.desktop"
  else
    fail "desktop-file-validate zeziziv.desktop" "$report"
  fi
else
  skip "desktop-file-validate zeziziv.desktop" desktop-file-validate desktop-file-utils
fi

# --- The AppStream metainfo: valid, launchable, and of this version ---------------------
metainfo="$program_root/usr/share/metainfo/$app_id.metainfo.xml"
if grep -qF "<release version=\"$version\"" "$metainfo"; then
  pass "metainfo release entry for $version"
else
  fail "metainfo release entry for $version" "$(grep -F '<release' "$metainfo" || echo 'no release entry')"
fi
if have appstreamcli; then
  # validate-tree also finds the desktop entry that the metainfo names as its launchable.
  if report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1 &&
              appstreamcli validate-tree --no-net --pedantic "$program_root" 2>&1); then
    pass "appstreamcli validate --no-net $app_id.metainfo.xml"
  else
    fail "appstreamcli validate --no-net $app_id.metainfo.xml" "$report"
  fi
else
  skip "appstreamcli validate --no-net $app_id.metainfo.xml" appstreamcli appstream
fi

# --- The manual pages render without a complaint from man or groff ---------------------
if have man; then
  for page in "$program_root/usr/share/man/man1/zeziziv.1.gz" "$service_root/usr/share/man/man1/zeziziv-service.1.gz"; do
    report=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || report+=" (man failed)"
    if [ -z "$report" ]; then pass "manual page $(basename "$page")"; else fail "manual page $(basename "$page")" "$report"; fi
  done
else
  skip "manual pages" man man-db
fi

# --- The packaged service reads the installed catalogue --------------------------------
usage=$("$service_root/usr/bin/zeziziv-service" --help 2>&1) || true
if grep -qF "/usr/share/zeziziv-service/catalogue.tsv" <<<"$usage"; then
  pass "service reads /usr/share/zeziziv-service/catalogue.tsv by default"
else
  fail "service reads /usr/share/zeziziv-service/catalogue.tsv by default" "$usage"
fi

# --- lintian: no errors and no warnings ------------------------------------------------
if have lintian; then
  # As root lintian prints a notice on stderr; its findings go to stdout.
  if report=$(lintian --fail-on error,warning "$program_deb" "$service_deb" 2>/dev/null); then
    pass "lintian zeziziv and zeziziv-service${report:+ (notes: $(echo "$report" | tr '\n' ';'))}"
  else
    fail "lintian zeziziv and zeziziv-service" "${report:-lintian failed without a finding}"
  fi
else
  skip "lintian zeziziv and zeziziv-service" lintian lintian
fi

echo "packages: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
