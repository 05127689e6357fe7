// Parses every input of the WPT urltestdata.json (against its base, as the tests do) and
// reports the time per URL in the "per_url" column (seconds, e.g. "350n" = 350 ns).
// The data folder is VELOMIR_WPT_DIR, or the default compiled in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

using velomir::url::Url;

struct Input {
  std::string text;
  std::optional<Url> base;
};

std::vector<Input> load_inputs() {
  const char* env = std::getenv("VELOMIR_WPT_DIR");
  const std::string path =
      std::string(env != nullptr && *env != '\0' ? env : VELOMIR_WPT_DEFAULT_DIR) +
      "/urltestdata.json";
  std::ifstream in(path);
  const auto data = nlohmann::json::parse(in, nullptr, false);
  std::vector<Input> inputs;
  if (data.is_discarded() || !data.is_array()) {
    std::cerr << "cannot read " << path << " (set VELOMIR_WPT_DIR)\n";
    return inputs;
  }
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    Input input{entry.at("input").get<std::string>(), std::nullopt};
    if (entry.contains("base") && entry.at("base").is_string()) {
      auto base = velomir::url::parse(entry.at("base").get<std::string>());
      if (base.ok()) input.base = std::move(*base);
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

const std::vector<Input>& inputs() {
  static const std::vector<Input> loaded = load_inputs();
  return loaded;
}

void report_per_url(benchmark::State& state, std::size_t urls_per_iteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * urls_per_iteration));
  state.counters["per_url"] = benchmark::Counter(
      static_cast<double>(urls_per_iteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseWptInputs(benchmark::State& state) {
  const auto& all = inputs();
  if (all.empty()) {
    state.SkipWithError("no WPT inputs");
    return;
  }
  for (auto _ : state) {
    for (const Input& input : all) {
      auto url = velomir::url::parse(input.text, input.base ? &*input.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  report_per_url(state, all.size());
}
BENCHMARK(BM_ParseWptInputs);

void BM_ParseAndSerializeWptInputs(benchmark::State& state) {
  const auto& all = inputs();
  if (all.empty()) {
    state.SkipWithError("no WPT inputs");
    return;
  }
  for (auto _ : state) {
    for (const Input& input : all) {
      auto url = velomir::url::parse(input.text, input.base ? &*input.base : nullptr);
      if (url.ok()) {
        std::string href = url->href();
        benchmark::DoNotOptimize(href);
      }
    }
  }
  report_per_url(state, all.size());
}
BENCHMARK(BM_ParseAndSerializeWptInputs);

// The shapes the application itself parses: its server address, a navigation target and
// an origin check.
void BM_ParseTypicalUrls(benchmark::State& state) {
  const std::string typical[] = {
      "https://app.velomir.nl/app/",
      "https://app.velomir.nl/app/index.html?lang=nl#start",
      "http://127.0.0.1:8080/api/v1/items?id=42",
      "mailto:info@velomir.nl",
      "data:text/html,<p>hi</p>",
  };
  for (auto _ : state) {
    for (const std::string& text : typical) {
      auto url = velomir::url::parse(text);
      std::string origin = url.ok() ? url->origin().serialize() : std::string{};
      benchmark::DoNotOptimize(origin);
    }
  }
  report_per_url(state, std::size(typical));
}
BENCHMARK(BM_ParseTypicalUrls);

}  // namespace

BENCHMARK_MAIN();
