#pragma once
// What the service answers to each request target: result pages, the redirect,
// thumbnails and the small stand-in pages. Built once at start and only read after,
// so any number of server threads may share one.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/catalogue.h"

namespace service {

inline constexpr int kResultsPerPage = 20;
// Keywords are short; a longer one is refused rather than searched.
inline constexpr size_t kMaxKeywordBytes = 1024;

struct Reply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::string location;  // for redirects
};

class Site {
 public:
  // `base` is the scheme and host written into thumbnail and redirect addresses.
  Site(std::vector<Video> videos, std::string base);

  Reply Get(std::string_view target) const;

  const std::vector<Video>& Videos() const { return videos_; }
  const std::string& Base() const { return base_; }

 private:
  Reply Search(std::string_view query) const;
  Reply Redirect(std::string_view query) const;
  Reply Thumbnail(std::string_view name) const;
  Reply Resolver(std::string_view query) const;
  Reply ParseService(std::string_view query) const;

  std::vector<Video> videos_;
  std::string base_;
  std::unordered_map<std::string, std::string> thumbnails_;  // file name -> encoded image
};

// True for "http://" + host[:port] with no trailing slash and none of the bytes that
// would end the attributes the base is written into.
bool IsServiceBase(std::string_view base);

}  // namespace service
