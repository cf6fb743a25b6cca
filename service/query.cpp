/*
 * Splits request targets into path, query and parameters as views into the caller's string, so
 * that string must outlive the results. Only PercentDecode copies and turns escapes into bytes,
 * and PercentEncodeAll escapes every byte. RestFromParam works on the raw query rather than on
 * SplitQuery's pieces, because a value holding its own '&'s would otherwise be cut there.
 */
#include "service/query.h"

namespace service {
namespace {

// Value of one hex digit in either case, or -1, which PercentDecode treats as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Target SplitTarget(std::string_view target) {
  size_t mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

std::vector<QueryParam> SplitQuery(std::string_view query) {
  std::vector<QueryParam> params;
  size_t start = 0;
  // The <= gives a trailing '&' or an empty query one last empty piece, which is then skipped;
  // "a=1&&b" yields a=1, an empty piece that is skipped, then b with an empty value.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      size_t equals = piece.find('=');
      if (equals == std::string_view::npos) params.push_back({piece, {}});
      else params.push_back({piece.substr(0, equals), piece.substr(equals + 1)});
    }
    start = end + 1;
  }
  return params;
}

std::optional<std::string_view> RestFromParam(std::string_view query, std::string_view name) {
  size_t start = 0;
  while (start <= query.size()) {
    std::string_view rest = query.substr(start);
    if (rest.size() > name.size() && rest.substr(0, name.size()) == name &&
        rest[name.size()] == '=')
      return rest.substr(name.size() + 1);
    // A bare name, followed by '&' or the end, counts as present with an empty value, unlike an
    // absent one.
    if (rest.substr(0, name.size()) == name &&
        (rest.size() == name.size() || rest[name.size()] == '&'))
      return std::string_view();
    size_t next = query.find('&', start);
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Fewer than three bytes left, as in "ab%4" at i=2, is a broken escape rather than a literal
      // '%'.
      if (raw.size() - i < 3) return std::nullopt;
      int high = HexValue(raw[i + 1]);
      int low = HexValue(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%e6" gives 14*16+6 = 230, possibly one byte of a multibyte character; checking the result
      // is left to the caller.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string PercentEncodeAll(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  // Read as unsigned char so that the shift yields the high nibble: 0xE6 becomes "%E6", and even
  // 'a' becomes "%61".
  for (unsigned char c : bytes) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

}  // namespace service
