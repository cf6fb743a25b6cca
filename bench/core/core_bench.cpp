// The whole page pipeline of a search against a bare glibc iconv UTF-8 -> GBK pass over
// the same page, measured in one run; the figure that matters is their ratio. The same
// pipeline over a hostile page of the same size shows that no scan walks bytes again.
//
//   build/bench/core/core_bench

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/scraper.h"
#include "core/text.h"

namespace {

constexpr std::string_view kBase = "http://127.0.0.1:38765";
constexpr std::string_view kNotFound = "\xB1\xA7\xC7\xB8\xA3\xAC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD";

// Common Chinese characters in UTF-8, all of which GBK holds.
const std::vector<std::string> kHanzi = {
    "视", "频", "搜", "索", "电", "影", "音", "乐", "新", "闻", "体", "育", "游", "戏", "动", "漫",
    "综", "艺", "高", "清", "完", "整", "版", "第", "集", "中", "国", "好", "声", "的", "精", "彩",
    "现", "场", "直", "播", "回", "放", "经", "典", "片", "段", "搞", "笑", "合", "辑", "最", "全"};

// A result page of about `bytes` bytes in the service's markup: ASCII markup with
// Chinese titles, as the service sends it (UTF-8).
std::string GeneratePage(size_t bytes) {
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  auto title = [&] {
    std::string t;
    for (unsigned n = 6 + next() % 14; n > 0; --n) t += kHanzi[next() % kHanzi.size()];
    return t + " " + std::to_string(next());
  };
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head><meta "
      "charset=\"utf-8\"><title>\xE8\xA7\x86\xE9\xA2\x91</title>"
      "<link rel=\"stylesheet\" href=\"/s.css\"></head>\r\n<body>\r\n<div class=\"top\"><form "
      "action=\"/v\">"
      "<input name=\"keyword\"></form></div>\r\n<!-- vedio start -->"
      "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div "
      "class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r\n";
  const std::string tail =
      "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r\n<!-- video end -->\r\n"
      "<div class=\"pages\"><a "
      "href=\"/v?keyword=x&curpage=2\">2</a></div>\r\n</body>\r\n</html>\r\n";
  for (unsigned id = 1; page.size() + tail.size() < bytes; ++id) {
    const std::string t = title();
    const std::string n = std::to_string(id);
    page +=
        "\t\t\t\t\t<div class=\"v\">\r\n"
        "\t\t\t\t\t\t<div class=\"v-thumb\"><a href=\"#\"><img width=\"120\" height=\"90\" "
        "src=\"http://img.test/thumb/" +
        n +
        ".jpg\" onerror=\"this.src='http://img.test/none.jpg'\" alt=\"\" /></a>"
        "<span class=\"v-time\">0" +
        std::to_string(next() % 10) + ":" + std::to_string(10 + next() % 50) +
        "</span></div>\r\n"
        "\t\t\t\t\t\t<div class=\"v-link\"><a title=\"" +
        t + "\" target=\"_blank\" href=\"" + std::string(kBase) +
        "/u?url=http%3A%2F%2Fv.youku.com%2Fv_show%2Fid_X" + n + ".html\"  _log_type=\"3\" >" + t +
        "</a></div>\r\n"
        "\t\t\t\t\t\t<div class=\"v-meta\"><span class=\"v-source\">youku.com</span> "
        "<span class=\"v-pub\">2012-0" +
        std::to_string(1 + next() % 9) + "-1" + std::to_string(next() % 10) +
        "</span> <span class=\"v-num\">" + std::to_string(next()) +
        "</span></div>\r\n"
        "\t\t\t\t\t</div>\r\n";
  }
  return page + tail;
}

const std::string& Page() {
  static const std::string page = GeneratePage(1 << 20);
  return page;
}

// A page of the same size that a scan which walks bytes again would choke on: a wrapper
// opening split around a stack of whole ones, behind a run of bytes that begin pairs (and
// a euro sign, which begins none). The stack's removal joins the halves, all in one place.
const std::string& HostilePage() {
  static const std::string page = [] {
    const std::string opening =
        "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div "
        "class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r";
    const size_t half = (1 << 20) / 2;
    std::string stack;
    while (stack.size() < half) stack += opening;
    // The run in UTF-8: U+4E00 and its neighbours are GBK D2BB..., all bytes that begin pairs.
    std::string run = "\xE2\x82\xAC";  // the euro sign
    while (run.size() < half) run += "\xE4\xB8\x80";
    return "<html><body><!-- vedio start -->" + run + opening.substr(0, 40) + stack +
           opening.substr(40) + "<!-- video end --></body></html>";
  }();
  return page;
}

// What a search does with a fetched page, up to the list of titles.
size_t Pipeline(std::string_view utf8Page) {
  std::string page = core::Utf8ToAnsiText(utf8Page);
  if (core::FindText(page, kNotFound) > 0) return 0;
  core::ResultBlocks blocks = core::SplitResultBlocks(core::ExtractResultsBlock(page));
  size_t listed = 0;
  for (const std::string& block : blocks)
    if (auto record = core::ListedRecord(block, kBase)) listed += !record->title.empty();
  return listed;
}

class IconvPass {
 public:
  IconvPass() : cd_(iconv_open("GBK", "UTF-8")) {}
  ~IconvPass() { iconv_close(cd_); }
  // The GBK bytes of `utf8`, written into `out`; false when iconv stopped early.
  bool Convert(std::string_view utf8, std::string& out) {
    out.resize(utf8.size() * 2);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    bool ok = iconv(cd_, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    out.resize(dst - out.data());
    return ok;
  }

 private:
  iconv_t cd_;
};

void BM_PagePipeline(benchmark::State& state) {
  const std::string& page = Page();
  size_t listed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(listed = Pipeline(page));
  state.counters["results"] = static_cast<double>(listed);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PagePipeline)->Unit(benchmark::kMicrosecond);

void BM_HostilePagePipeline(benchmark::State& state) {
  const std::string& page = HostilePage();
  for (auto _ : state) benchmark::DoNotOptimize(Pipeline(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HostilePagePipeline)->Unit(benchmark::kMicrosecond);

void BM_BareIconv(benchmark::State& state) {
  const std::string& page = Page();
  IconvPass iconv;
  std::string out;
  for (auto _ : state) {
    iconv.Convert(page, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BareIconv)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the two figures side by side and their ratio, in wall
// time and in processor time (steadier on a busy machine). With repetitions, the median
// of each is taken.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto& times = times_[run.run_name.function_name];
      times.real.push_back(run.GetAdjustedRealTime());
      times.cpu.push_back(run.GetAdjustedCPUTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto pipeline = times_.find("BM_PagePipeline");
    auto iconv = times_.find("BM_BareIconv");
    if (pipeline == times_.end() || iconv == times_.end()) return;
    std::printf(
        "\npage of %zu bytes, whole pipeline against a bare iconv UTF-8 -> GBK pass (target ratio "
        "<= 0.50)\n",
        Page().size());
    Print("wall", Median(pipeline->second.real), Median(iconv->second.real));
    Print("cpu", Median(pipeline->second.cpu), Median(iconv->second.cpu));
    auto hostile = times_.find("BM_HostilePagePipeline");
    if (hostile == times_.end()) return;
    std::printf(
        "hostile page of %zu bytes (a split wrapper opening behind a run of lead bytes), same "
        "pipeline against the same iconv pass\n",
        HostilePage().size());
    Print("wall", Median(hostile->second.real), Median(iconv->second.real));
    Print("cpu", Median(hostile->second.cpu), Median(iconv->second.cpu));
  }

 private:
  struct Times {
    std::vector<double> real, cpu;
  };
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
  static void Print(const char* clock, double pipeline, double iconv) {
    std::printf("  %-4s pipeline %6.0f us   iconv %6.0f us   ratio %.2f\n", clock, pipeline, iconv,
                pipeline / iconv);
  }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // The figures only mean something when both sides make the same text.
  std::string expected;
  if (!IconvPass().Convert(Page(), expected) || core::Utf8ToAnsiText(Page()) != expected) {
    std::fprintf(stderr, "core_bench: the decoded page differs from iconv's\n");
    return 1;
  }
  // Every generated result is listed, with its title: a pipeline that lost some would
  // look faster than it is.
  size_t generated = 0;
  for (size_t at = 0; (at = Page().find("<div class=\"v\">", at)) != std::string::npos; ++at)
    ++generated;
  if (generated == 0 || Pipeline(Page()) != generated) {
    std::fprintf(stderr, "core_bench: the pipeline lists %zu of the %zu generated results\n",
                 Pipeline(Page()), generated);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
