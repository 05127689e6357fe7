// URL Pattern speed over the WPT urlpatterntestdata.json cases: every entry whose pattern
// compiles is built once, then its inputs are tested in a loop. Reports the time per
// test() call in the "per_test" column (seconds, e.g. "900n" = 900 ns), and likewise the
// time per construction and per matches() of the permission registry's origin pattern.
// The data folder is VELOMIR_WPT_DIR, or the default compiled in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "url/url_pattern.hpp"
#include "url/url_pattern_wpt_data.hpp"

namespace {

using velomir::url::UrlPattern;
using velomir::url::UrlPatternInput;
namespace wpt = velomir::url::wpt;

struct TestCase {
  UrlPattern pattern;
  UrlPatternInput input;
  std::optional<std::string> base_url;
};

struct Data {
  std::vector<wpt::ConstructorCall> constructions;  // those that succeed
  std::vector<TestCase> tests;
};

Data load_data() {
  const char* env = std::getenv("VELOMIR_WPT_DIR");
  const std::string dir = env != nullptr && *env != '\0' ? env : VELOMIR_WPT_DEFAULT_DIR;
  const nlohmann::json entries = wpt::load_urlpattern_test_data(dir);
  Data data;
  if (!entries.is_array()) {
    std::cerr << "cannot read " << dir << "/urlpatterntestdata.json (set VELOMIR_WPT_DIR)\n";
    return data;
  }
  for (const auto& entry : entries) {
    const wpt::ConstructorCall call = wpt::bind_constructor(entry["pattern"]);
    if (!call.binds) continue;
    auto pattern = UrlPattern::create_from_input(call.input, call.base_url, call.options);
    if (!pattern.ok()) continue;
    data.constructions.push_back(call);
    if (entry.value("expected_match", nlohmann::json()) == "error") continue;
    const wpt::MatchCall match = wpt::bind_match(entry.value("inputs", nlohmann::json::array()));
    data.tests.push_back(TestCase{pattern.value(), match.input, match.base_url});
  }
  return data;
}

const Data& data() {
  static const Data loaded = load_data();
  return loaded;
}

void report_per(benchmark::State& state, const char* column, std::size_t per_iteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * per_iteration));
  state.counters[column] = benchmark::Counter(
      static_cast<double>(per_iteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UrlPatternTestWpt(benchmark::State& state) {
  const auto& tests = data().tests;
  if (tests.empty()) {
    state.SkipWithError("no WPT data");
    return;
  }
  for (auto _ : state) {
    for (const TestCase& c : tests) {
      auto result = c.pattern.test(c.input, c.base_url);
      benchmark::DoNotOptimize(result);
    }
  }
  report_per(state, "per_test", tests.size());
}
BENCHMARK(BM_UrlPatternTestWpt);

void BM_UrlPatternCreateWpt(benchmark::State& state) {
  const auto& constructions = data().constructions;
  if (constructions.empty()) {
    state.SkipWithError("no WPT data");
    return;
  }
  for (auto _ : state) {
    for (const wpt::ConstructorCall& c : constructions) {
      auto pattern = UrlPattern::create_from_input(c.input, c.base_url, c.options);
      benchmark::DoNotOptimize(pattern);
    }
  }
  report_per(state, "per_create", constructions.size());
}
BENCHMARK(BM_UrlPatternCreateWpt);

// The permission registry's check: a server origin pattern against a page address.
void BM_UrlPatternOriginMatches(benchmark::State& state) {
  auto pattern = UrlPattern::create("http://127.0.0.1:8080/*");
  if (!pattern.ok()) {
    state.SkipWithError(pattern.error().message.c_str());
    return;
  }
  const std::string urls[] = {"http://127.0.0.1:8080/app/", "http://127.0.0.1:8081/app/"};
  for (auto _ : state) {
    for (const std::string& url : urls) benchmark::DoNotOptimize(pattern.value().matches(url));
  }
  report_per(state, "per_test", 2);
}
BENCHMARK(BM_UrlPatternOriginMatches);

}  // namespace

BENCHMARK_MAIN();
