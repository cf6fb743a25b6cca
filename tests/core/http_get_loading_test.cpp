// libcurl is loaded at the first fetch, not with the program: a program that has fetched
// nothing has not loaded it, and the first fetch loads it and works.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/http_get.h"

namespace {

bool CurlLoaded() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);  // only the reference NOLOAD took
  return library != nullptr;
}

TEST(HttpGetLoading, LibcurlComesWithTheFirstFetch) {
  // This test program fetches nowhere else, so nothing has loaded it yet.
  ASSERT_FALSE(CurlLoaded()) << "libcurl was loaded before any fetch";
  EXPECT_TRUE(core::HttpGet("").empty());
  EXPECT_FALSE(CurlLoaded()) << "an empty address fetches nothing";
  // Nothing listens on port 1: the fetch fails at once, after loading the library.
  EXPECT_TRUE(core::HttpGet("http://127.0.0.1:1/").empty());
  EXPECT_TRUE(CurlLoaded());
}

}  // namespace
