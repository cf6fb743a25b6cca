// Search and selection in the program's main window (headless display) against the
// stand-in service on loopback, each beside its baseline in the same run:
//
//   first search, from StartSearch to the list filled
//     against a bare libcurl GET of the same address and the core pipeline called directly
//   selection, from SelectResult to the thumbnail painted in the 147 x 104 picture
//     against a bare libcurl GET of the same thumbnail and a libjpeg decode of it; the
//     picture is fetched on a worker and handed back to the GUI thread, so the loop runs
//     until it is shown, and the kept pictures are let go first so every round downloads
//   selection again, of a result whose picture is kept: SelectResult to the thumbnail
//     painted, against the same baseline
//
//   build/bench/app/search_bench
//
// Besides Google Benchmark's table (means of each repetition), every round's own wall time
// and process CPU time (all threads, the in-process service's included, which serves both
// sides alike) are kept, and the summary gives their medians with the quartiles as spread:
// on a shared machine one round stalled behind other work for milliseconds moves a mean far
// more than it moves what a round usually takes. The load average is printed with them.
//
// The baselines use libcurl and libjpeg directly on purpose: they are what the program's
// path is measured against, and they are not part of the program.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <jpeglib.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "app/thumbnail_loader.h"
#include "core/encoding.h"
#include "core/scraper.h"
#include "core/text.h"
#include "platform/controls/controls.h"
#include "platform/controls/static_control.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "tests/app/stand_in.h"

namespace {

// 34 titles of the catalogue hold it, so the first page is full (20 results).
constexpr const char* kKeyword = "合集";
constexpr int kListed = 20;
constexpr unsigned kDeadlineMs = 10000;

// The entry selected in the selection benchmark and its thumbnail, found at start.
int selectedEntry = -1;
std::string thumbnailAddress;

// ---- Rounds ------------------------------------------------------------------------------

struct Round {
  double wallUs, cpuUs;
};
std::map<std::string, std::vector<Round>> rounds;  // by benchmark

double ProcessCpuUs() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Times one round from its construction to Stop.
class RoundClock {
 public:
  explicit RoundClock(const char* benchmark)
      : benchmark_(benchmark), wall_(std::chrono::steady_clock::now()), cpu_(ProcessCpuUs()) {}
  void Stop() {
    const double wall =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall_).count();
    rounds[benchmark_].push_back({wall, ProcessCpuUs() - cpu_});
  }

 private:
  const char* benchmark_;
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string SearchAddress() {
  return std::string(app::SearchBase()) +
         "/v?keyword=" + core::PercentEncodeUtf8(core::Utf8ToGbk(kKeyword));
}

// ---- Baselines ---------------------------------------------------------------------------

size_t KeepBytes(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One GET with a fresh handle, as the program makes one per request, over HTTP/1.0 as it does.
std::string BareGet(const std::string& address) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return body;
}

// What a first search does with its page, up to the titles, without any window.
std::vector<std::string> CorePipeline(const std::string& body) {
  static const std::string notFound = core::Utf8ToGbk("抱歉，没有找到");
  const std::string page = core::Utf8ToAnsiText(core::TextToBytes(core::BytesToText(body)));
  std::vector<std::string> titles;
  if (core::FindText(page, notFound) > 0) return titles;
  for (const std::string& block : core::SplitResultBlocks(core::ExtractResultsBlock(page))) {
    if (auto record = core::ListedRecord(block, app::SearchBase())) titles.push_back(record->title);
  }
  return titles;
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Plain C: no object with a destructor lives across the setjmp. Returns the pixel count.
long DecodeJpeg(const unsigned char* data, unsigned long size, unsigned char* rgb, long capacity) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const long rowBytes = long(info.output_width) * 3;
  if (rowBytes * long(info.output_height) > capacity) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb + rowBytes * long(info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const long pixels = long(info.output_width) * long(info.output_height);
  jpeg_destroy_decompress(&info);
  return pixels;
}

void BM_BareGetAndPipeline(benchmark::State& state) {
  const std::string address = SearchAddress();
  size_t listed = 0;
  for (auto _ : state) {
    RoundClock round("BM_BareGetAndPipeline");
    std::vector<std::string> titles = CorePipeline(BareGet(address));
    listed = titles.size();
    benchmark::DoNotOptimize(titles.data());
    round.Stop();
  }
  if (listed != kListed) state.SkipWithError("the baseline did not list a full page");
}
BENCHMARK(BM_BareGetAndPipeline)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StartSearchToListed(benchmark::State& state) {
  const platform::Hwnd loading = app::MainControl("loadingLabel");
  const platform::Hwnd list = app::MainControl("resultList");
  auto listed = [&] {
    return !platform::IsWindowVisible(loading) &&
           platform::Send(list, platform::LB_GETCOUNT) == kListed;
  };
  for (auto _ : state) {
    // The previous listing is painted first, outside the measurement: a person does not
    // search again within a millisecond of a listing.
    state.PauseTiming();
    platform::RunUntilIdle();
    state.ResumeTiming();
    RoundClock round("BM_StartSearchToListed");
    app::StartSearch();
    if (!platform::RunUntil(listed, kDeadlineMs)) {
      state.SkipWithError("the list was not filled in time");
      break;
    }
    round.Stop();
  }
}
BENCHMARK(BM_StartSearchToListed)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Where the first search's time goes: the hand-over and the listing alone, on the GUI
// thread, without the fetch, the worker or any painting.
void BM_HandOverAndListing(benchmark::State& state) {
  const platform::Hwnd buffer = app::MainControl("resultsBuffer");
  const platform::Hwnd list = app::MainControl("resultList");
  const std::string section = platform::GetWindowText(buffer);
  for (auto _ : state) {
    platform::Send(list, platform::LB_RESETCONTENT);
    platform::SetWindowText(buffer, section);  // runs ListResults
  }
  if (platform::Send(list, platform::LB_GETCOUNT) != kListed) {
    state.SkipWithError("the section did not list a full page");
  }
}
BENCHMARK(BM_HandOverAndListing)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same with the list painted and presented afterwards, as the loop does when idle.
void BM_HandOverListingAndPaint(benchmark::State& state) {
  const platform::Hwnd buffer = app::MainControl("resultsBuffer");
  const platform::Hwnd list = app::MainControl("resultList");
  const std::string section = platform::GetWindowText(buffer);
  for (auto _ : state) {
    platform::Send(list, platform::LB_RESETCONTENT);
    platform::SetWindowText(buffer, section);
    platform::RunUntilIdle();
  }
}
BENCHMARK(BM_HandOverListingAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareGetAndJpegDecode(benchmark::State& state) {
  std::vector<unsigned char> rgb(size_t(4096) * 4096 * 3);
  long pixels = 0;
  for (auto _ : state) {
    RoundClock round("BM_BareGetAndJpegDecode");
    const std::string body = BareGet(thumbnailAddress);
    pixels = DecodeJpeg(reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                        rgb.data(), long(rgb.size()));
    benchmark::DoNotOptimize(rgb.data());
    round.Stop();
  }
  if (pixels == 0) state.SkipWithError("the thumbnail did not decode");
}
BENCHMARK(BM_BareGetAndJpegDecode)->Unit(benchmark::kMicrosecond)->UseRealTime();

bool ThumbnailShown() {
  return !app::ThumbnailPending() &&
         platform::Send(app::MainControl("previewPicture"), platform::STM_GETIMAGE) != 0;
}

void BM_SelectResultToThumbnailShown(benchmark::State& state) {
  const platform::Hwnd list = app::MainControl("resultList");
  platform::Send(list, platform::LB_SETCURSEL, platform::WParam(selectedEntry));
  for (auto _ : state) {
    state.PauseTiming();
    app::ForgetKeptThumbnails();
    platform::RunUntilIdle();
    state.ResumeTiming();
    RoundClock round("BM_SelectResultToThumbnailShown");
    app::SelectResult();
    if (!platform::RunUntil(ThumbnailShown, kDeadlineMs)) {
      state.SkipWithError("no thumbnail was shown");
      break;
    }
    platform::RunUntilIdle();  // paints the picture and its caption and presents them
    round.Stop();
  }
}
BENCHMARK(BM_SelectResultToThumbnailShown)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SelectKeptThumbnailToShown(benchmark::State& state) {
  const platform::Hwnd list = app::MainControl("resultList");
  platform::Send(list, platform::LB_SETCURSEL, platform::WParam(selectedEntry));
  app::SelectResult();
  platform::RunUntil(ThumbnailShown, kDeadlineMs);
  for (auto _ : state) {
    RoundClock round("BM_SelectKeptThumbnailToShown");
    app::SelectResult();
    if (app::ThumbnailPending()) {
      state.SkipWithError("the picture was not kept");
      break;
    }
    platform::RunUntilIdle();
    round.Stop();
  }
}
BENCHMARK(BM_SelectKeptThumbnailToShown)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the usual table, then each pair side by side: the medians of their rounds, with
// the quartiles as spread, and the ratio of the medians, in wall time and in CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nmedians of single rounds [quartiles]; load average %s\n", LoadAverage().c_str());
    Print("first search, StartSearch to the list filled", "BM_StartSearchToListed",
          "bare GET + core pipeline", "BM_BareGetAndPipeline", 1.2);
    Print("selection, SelectResult to the thumbnail painted", "BM_SelectResultToThumbnailShown",
          "bare GET + JPEG decode", "BM_BareGetAndJpegDecode", 1.5);
    Print("selection again, the picture kept", "BM_SelectKeptThumbnailToShown",
          "bare GET + JPEG decode", "BM_BareGetAndJpegDecode", 1.5);
    for (const char* name : {"BM_HandOverAndListing", "BM_HandOverListingAndPaint"}) {
      auto found = times_.find(name);
      if (found != times_.end()) std::printf("%s: %.0f us\n", name, Quantile(found->second, 0.5));
    }
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      }
    }
  }

 private:
  struct Spread {
    double median, low, high;
  };
  static Spread Of(const std::vector<Round>& all, double Round::*field) {
    std::vector<double> values;
    for (const Round& r : all) values.push_back(r.*field);
    return {Quantile(values, 0.5), Quantile(values, 0.25), Quantile(values, 0.75)};
  }
  static void Print(const char* what, const char* name, const char* baselineWhat,
                    const char* baselineName, double target) {
    auto ours = rounds.find(name);
    auto base = rounds.find(baselineName);
    if (ours == rounds.end() || base == rounds.end()) return;
    std::printf("\n%s (%zu rounds) against %s (%zu rounds), target <= %.1f:\n", what,
                ours->second.size(), baselineWhat, base->second.size(), target);
    for (auto [label, field] :
         {std::pair{"wall", &Round::wallUs}, std::pair{"cpu ", &Round::cpuUs}}) {
      const Spread a = Of(ours->second, field), b = Of(base->second, field);
      std::printf("  %s %7.0f us [%.0f-%.0f] against %7.0f us [%.0f-%.0f]: ratio %.2f\n", label,
                  a.median, a.low, a.high, b.median, b.low, b.high, a.median / b.median);
    }
  }
  static double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1) + 0.5)];
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
  if (!catalogue.error.empty()) {
    std::fprintf(stderr, "search_bench: catalogue: %s\n", catalogue.error.c_str());
    return 1;
  }
  app::testing::StandIn service(std::move(catalogue.videos));
  // ZEZIZIV_BENCH_SCREEN=1 measures on the real screen back-end (under xvfb-run), whose
  // wake-ups of the GUI thread go through SDL and the X server.
  const bool screen = std::getenv("ZEZIZIV_BENCH_SCREEN") != nullptr;
  if (!service.Started() ||
      !(screen ? platform::StartForms(platform::DisplayChoice::Screen)
               : platform::StartHeadless() != nullptr)) {
    std::fprintf(stderr, "search_bench: no service or no window system\n");
    return 1;
  }
  platform::RegisterStandardControls();
  app::testing::UseSearchBase(service.Base());
  app::CreateSearchState();
  app::RegisterHandlers();
  if (platform::LoadForm(app::MainWindowLayout()) == 0) {
    std::fprintf(stderr, "search_bench: the main window cannot be made\n");
    return 1;
  }
  platform::SetWindowText(app::MainControl("keywordEdit"), core::Utf8ToGbk(kKeyword));

  // One search up front: the selection benchmark picks its entry from this listing, the
  // first one whose thumbnail is a JPEG.
  app::StartSearch();
  const platform::Hwnd list = app::MainControl("resultList");
  if (!platform::RunUntil([&] { return platform::Send(list, platform::LB_GETCOUNT) == kListed; },
                          kDeadlineMs)) {
    std::fprintf(stderr, "search_bench: the first search listed nothing\n");
    return 1;
  }
  for (int entry = 0; entry < kListed && selectedEntry < 0; ++entry) {
    platform::Send(list, platform::LB_SETCURSEL, platform::WParam(entry));
    app::SelectResult();
    const std::string& thumbnail = app::State().currentRecord.thumbnail;
    if (thumbnail.size() > 4 && thumbnail.substr(thumbnail.size() - 4) == ".jpg") {
      selectedEntry = entry;
      thumbnailAddress = thumbnail;
    }
  }
  if (selectedEntry < 0) {
    std::fprintf(stderr, "search_bench: no listed result has a JPEG thumbnail\n");
    return 1;
  }
  platform::RunUntil([] { return app::RunningThumbnailWorkers() == 0; }, kDeadlineMs);

  benchmark::Initialize(&argc, argv);
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  platform::RunUntil([] { return app::RunningThumbnailWorkers() == 0; }, kDeadlineMs);
  platform::Stop();
  service.Stop();
  return 0;
}
