#include "core/http_get.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>

namespace core {
namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// libcurl is loaded at the first fetch, not with the program: with the libraries it pulls in
// (TLS, Kerberos, LDAP, SSH and more) it costs more to load and relocate than everything
// else a start-up loads, and the window's first frame needs none of it. The soname is the
// one the build links against; without it every fetch fails, as a dead network would.
struct CurlLibrary {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_share_init) shareInit = nullptr;
  decltype(&curl_share_setopt) shareSetopt = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;

  bool Load() {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    auto find = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    // Never closed: the library stays for the life of the process, as if linked.
    return find(globalInit, "curl_global_init") && find(shareInit, "curl_share_init") &&
           find(shareSetopt, "curl_share_setopt") && find(easyInit, "curl_easy_init") &&
           find(easySetopt, "curl_easy_setopt") && find(easyPerform, "curl_easy_perform") &&
           find(easyCleanup, "curl_easy_cleanup") && find(slistAppend, "curl_slist_append") &&
           find(slistFreeAll, "curl_slist_free_all");
  }
};

// Fetches and the end of the process. A worker may still be inside libcurl when the process
// exits, even still setting it up; the TLS library libcurl loads tears itself down at exit,
// and a thread still using it then touches freed memory. So at exit every running transfer
// is told to stop (its progress check ends it within about a second), new fetches are
// refused, and the exit waits, two seconds at most, until no thread is inside libcurl.
class ExitGate {
 public:
  static ExitGate& Instance() {
    static auto* gate = new ExitGate;  // never destroyed: exit handlers still use it
    return *gate;
  }
  // Exit handlers run last-registered first, and the TLS library registers its own when it
  // starts: so the gate registers again once libcurl is set up, to close before it.
  static void CloseAtExit() {
    std::atexit([] { Instance().Close(); });
  }

  bool Enter() {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    ++inside_;
    return true;
  }
  void Leave() {
    std::lock_guard lock(mutex_);
    if (--inside_ == 0) left_.notify_all();
  }
  bool Closing() const { return closing_.load(std::memory_order_relaxed); }

 private:
  void Close() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    left_.wait_for(lock, std::chrono::seconds(2), [&] { return inside_ == 0; });
  }

  std::mutex mutex_;
  std::condition_variable left_;
  std::atomic<bool> closing_{false};
  int inside_ = 0;
};

[[maybe_unused]] const bool kGateRegistered = (ExitGate::CloseAtExit(), true);

// Holds the gate for the length of one fetch.
class InsideFetch {
 public:
  InsideFetch() : entered_(ExitGate::Instance().Enter()) {}
  ~InsideFetch() {
    if (entered_) ExitGate::Instance().Leave();
  }
  InsideFetch(const InsideFetch&) = delete;
  InsideFetch& operator=(const InsideFetch&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

// The one client context of the process: libcurl loaded and initialised once, and a share
// object so that DNS answers, cookies and TLS sessions carry over between requests of any
// thread. It lives until the process ends, so a request still running at exit never sees
// it go. Null when libcurl cannot be loaded.
class ClientContext {
 public:
  static ClientContext* Get() {
    static ClientContext* context = [] {
      auto* made = new ClientContext;
      if (made->curl_.Load()) {
        made->Start();
        ExitGate::CloseAtExit();
        return made;
      }
      delete made;
      return static_cast<ClientContext*>(nullptr);
    }();
    return context;
  }
  const CurlLibrary& Curl() const { return curl_; }
  CURLSH* Share() const { return share_; }

 private:
  void Start() {
    curl_.globalInit(CURL_GLOBAL_DEFAULT);
    share_ = curl_.shareInit();
    if (share_ == nullptr) return;
    curl_.shareSetopt(share_, CURLSHOPT_LOCKFUNC, &ClientContext::Lock);
    curl_.shareSetopt(share_, CURLSHOPT_UNLOCKFUNC, &ClientContext::Unlock);
    curl_.shareSetopt(share_, CURLSHOPT_USERDATA, this);
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ClientContext*>(self)->locks_[Index(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ClientContext*>(self)->locks_[Index(data)].unlock();
  }
  static size_t Index(curl_lock_data data) {
    size_t i = static_cast<size_t>(data);
    return i < CURL_LOCK_DATA_LAST ? i : 0;
  }

  CurlLibrary curl_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

using Clock = std::chrono::steady_clock;

// What the stall rule needs to know: when the newest bytes arrived. The rule holds over
// any stretch of the stall time-out, not over fixed windows: the transfer is stalled once
// fewer than `needed` bytes (1 a second) arrived in the last stall time-out, that is, once
// the `needed`-th newest byte is that old. So only the arrival times of the `needed`
// newest bytes are kept, bytes that arrived together in one entry: a few entries, however
// long the transfer.
class ArrivalWatch {
 public:
  explicit ArrivalWatch(Clock::duration stallTimeout)
      : stallTimeout_(stallTimeout),
        needed_(std::max<curl_off_t>(
            1, static_cast<curl_off_t>(
                   std::ceil(std::chrono::duration<double>(stallTimeout).count())))) {}

  void Arrived(size_t bytes) {
    if (bytes == 0) return;
    newest_.emplace_back(Clock::now(), static_cast<curl_off_t>(bytes));
    kept_ += static_cast<curl_off_t>(bytes);
    while (kept_ - newest_.front().second >= needed_) {
      kept_ -= newest_.front().second;
      newest_.pop_front();
    }
  }

  bool Stalled(Clock::time_point now) const {
    if (now - start_ < stallTimeout_) return false;  // no whole stretch yet
    if (kept_ < needed_) return true;
    return now - newest_.front().first >= stallTimeout_;
  }

 private:
  Clock::duration stallTimeout_;
  curl_off_t needed_;
  Clock::time_point start_ = Clock::now();
  std::deque<std::pair<Clock::time_point, curl_off_t>> newest_;  // oldest first
  curl_off_t kept_ = 0;                                          // bytes in `newest_`
};

struct Transfer {
  Bytes body;
  size_t maxBodyBytes;
  ArrivalWatch arrivals;  // header and body bytes of every response on the way
};

// Keeps the bytes up to the cap; a body that goes past it ends the transfer, since
// libcurl cannot stop a transfer part-way on its size limit alone.
size_t KeepBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  transfer->arrivals.Arrived(length);
  size_t room = transfer->maxBodyBytes - transfer->body.size();
  if (length > room) {
    transfer->body.append(data, room);
    return 0;  // anything but `length` ends the transfer
  }
  transfer->body.append(data, length);
  return length;
}

size_t CountHeader(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->arrivals.Arrived(size * count);
  return size * count;
}

// The stall check, made here rather than with libcurl's low-speed option: that one
// samples the speed about once a second as an average over the last few seconds, and
// gives up only when every sample of the whole time was below the limit, so a short burst
// now and then (a few bytes every ten seconds) starts its count again for ever; and its
// time is in whole seconds, which tests cannot shorten. libcurl calls this often while
// bytes arrive and about once a second while none do.
// It also ends the transfer when the process is exiting.
int WatchForStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (ExitGate::Instance().Closing()) return 1;  // anything but 0 ends it
  return static_cast<Transfer*>(user)->arrivals.Stalled(Clock::now()) ? 1 : 0;
}

struct EasyHandle {
  explicit EasyHandle(const CurlLibrary& library) : api(library), curl(library.easyInit()) {}
  ~EasyHandle() {
    if (curl != nullptr) api.easyCleanup(curl);
    api.slistFreeAll(headers);
  }
  const CurlLibrary& api;
  CURL* curl;
  curl_slist* headers = nullptr;
};

}  // namespace

Bytes HttpGet(std::string_view address) { return HttpGet(address, HttpGetLimits{}); }

Bytes HttpGet(std::string_view address, const HttpGetLimits& limits) {
  if (address.empty()) return {};
  const InsideFetch inside;
  if (!inside.Entered()) return {};
  const ClientContext* context = ClientContext::Get();
  if (context == nullptr) return {};
  const CurlLibrary& api = context->Curl();
  EasyHandle handle(api);
  CURL* curl = handle.curl;
  if (curl == nullptr) return {};
  // libcurl adds Host itself; the Accept line here replaces the one it would add, so the
  // request carries Host, User-Agent and Accept and nothing else.
  handle.headers = api.slistAppend(nullptr, "Accept: */*");
  if (handle.headers == nullptr) return {};

  Transfer transfer{{}, limits.maxBodyBytes, ArrivalWatch(limits.stallTimeout)};
  const std::string url(address);
  api.easySetopt(curl, CURLOPT_URL, url.c_str());
  api.easySetopt(curl, CURLOPT_SHARE, context->Share());
  api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easySetopt(curl, CURLOPT_HTTPGET, 1L);
  api.easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  api.easySetopt(curl, CURLOPT_USERAGENT, kUserAgent);
  api.easySetopt(curl, CURLOPT_HTTPHEADER, handle.headers);
  // The path and query go out as the address has them: no dot-segment clean-up.
  api.easySetopt(curl, CURLOPT_PATH_AS_IS, 1L);
  // Cookies are kept in memory only, shared through the context.
  api.easySetopt(curl, CURLOPT_COOKIEFILE, "");
  api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easySetopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  api.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  // libcurl's own limit on the whole operation, redirects included.
  api.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalDeadline.count()));
  api.easySetopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
  api.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
  api.easySetopt(curl, CURLOPT_HEADERFUNCTION, &CountHeader);
  api.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
  api.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchForStall);
  api.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // The outcome is not looked at: whatever arrived before a failure is the body.
  api.easyPerform(curl);
  return std::move(transfer.body);
}

}  // namespace core
