#pragma once
// Request targets as they arrive, taken apart without decoding anything the caller
// does not ask for: the redirect and resolver pages need their link exactly as sent.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

struct Target {
  std::string_view path;
  std::string_view query;  // behind the first '?', without it; empty when there is none
};
Target SplitTarget(std::string_view target);

struct QueryParam {
  std::string_view name;
  std::string_view value;  // raw, still percent-encoded
};
// Splits at '&'; a piece without '=' is a name with an empty value. Empty pieces are skipped.
std::vector<QueryParam> SplitQuery(std::string_view query);

// Everything behind the first parameter named `name`, '&'s included; no value when
// the parameter is absent. Links are passed this way unencoded, so their own query
// must stay whole.
std::optional<std::string_view> RestFromParam(std::string_view query, std::string_view name);

// "%XX" (either case) becomes its byte and '+' a space, as browsers send forms. No
// value when a '%' is not followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view raw);

// Every byte as "%XX", uppercase: the form the program sends its keywords in.
std::string PercentEncodeAll(std::string_view bytes);

}  // namespace service
