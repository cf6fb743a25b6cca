// Making a result page in process, against a baseline measured in the same run: the
// answer for a thumbnail, which is a table look-up and a copy. The figure that matters
// is their ratio; bench/service/wrk.sh measures the same over loopback HTTP.
//
//   build/bench/service/service_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "service/catalogue.h"
#include "service/site.h"

namespace {

const service::Site& TheSite() {
  static const service::Site site = [] {
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    if (!catalogue.error.empty()) std::abort();
    return service::Site(std::move(catalogue.videos), "http://127.0.0.1:38765");
  }();
  return site;
}

void Answer(benchmark::State& state, const std::string& target) {
  const service::Site& site = TheSite();
  size_t bytes = 0;
  for (auto _ : state) {
    service::Reply reply = site.Get(target);
    bytes += reply.body.size();
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Baseline_Thumbnail(benchmark::State& state) { Answer(state, "/thumb/1.jpg"); }
void BM_FirstPage_EmptyKeyword(benchmark::State& state) { Answer(state, "/v?keyword="); }
void BM_FirstPage_Keyword(benchmark::State& state) { Answer(state, "/v?keyword=%63%61%74"); }
void BM_LastPage_EmptyKeyword(benchmark::State& state) {
  Answer(state, "/v?keyword=&type=0&ext=2&noqc=&curpage=16");
}

BENCHMARK(BM_Baseline_Thumbnail);
BENCHMARK(BM_FirstPage_EmptyKeyword);
BENCHMARK(BM_FirstPage_Keyword);
BENCHMARK(BM_LastPage_EmptyKeyword);

}  // namespace

BENCHMARK_MAIN();
