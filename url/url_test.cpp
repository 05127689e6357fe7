// Data-driven tests over the web-platform-tests URL data: urltestdata.json, toascii.json and
// percent-encoding.json. Each case is a named test instance (index and input), so a failure
// names its input. The data folder is VELOMIR_WPT_DIR, or the default compiled in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/uvernum.h>

#include "url/url.hpp"

namespace velomir::url {
namespace {

using nlohmann::json;

// Cases that cannot pass for a reason outside this library (for example a different ICU
// data version). Each one still runs: its failure is reported as known, and a case that
// starts passing fails the test so that the table stays honest.
struct KnownFailure {
  const char* file;
  const char* input;
  const char* reason;
};
#if U_ICU_VERSION_MAJOR_NUM < 74
// ICU before 74 carries the UTS #46 mapping table of Unicode 15.0. The table of Unicode 15.1
// (which the WPT expectations follow) maps or ignores these code points instead of
// disallowing them, and maps U+1E9E to U+00DF instead of "ss".
#define VELOMIR_UTS46_15_0 "ICU " U_ICU_VERSION " has the UTS #46 table of Unicode 15.0"
constexpr KnownFailure kKnownFailures[] = {
    {"toascii.json", "look\u180Eout.net", VELOMIR_UTS46_15_0 ": U+180E disallowed, now ignored"},
    {"toascii.json", "look\u206Bout.net", VELOMIR_UTS46_15_0 ": U+206B disallowed, now ignored"},
    {"toascii.json", "\u04C0.com", VELOMIR_UTS46_15_0 ": U+04C0 disallowed, now mapped to U+04CF"},
    {"toascii.json", "\U0002F868.com",
     VELOMIR_UTS46_15_0 ": U+2F868 disallowed, now mapped to U+36FC"},
    {"toascii.json", "\u2183.com", VELOMIR_UTS46_15_0 ": U+2183 disallowed, now mapped to U+2184"},
    {"toascii.json", "\u1E9E.com", VELOMIR_UTS46_15_0 ": U+1E9E mapped to \"ss\", now to U+00DF"},
    {"toascii.json", "\u1E9E.foo.com",
     VELOMIR_UTS46_15_0 ": U+1E9E mapped to \"ss\", now to U+00DF"},
};
#undef VELOMIR_UTS46_15_0
#else
constexpr KnownFailure kKnownFailures[] = {
    {nullptr, nullptr, nullptr},  // sentinel: no known failures
};
#endif

const KnownFailure* known_failure(std::string_view file, std::string_view input) {
  for (const KnownFailure& entry : kKnownFailures) {
    if (entry.file != nullptr && file == entry.file && input == entry.input) return &entry;
  }
  return nullptr;
}

std::size_t known_failure_count() {
  std::size_t count = 0;
  for (const KnownFailure& entry : kKnownFailures) count += entry.file != nullptr ? 1 : 0;
  return count;
}

std::string wpt_dir() {
  const char* env = std::getenv("VELOMIR_WPT_DIR");
  return env != nullptr && *env != '\0' ? env : VELOMIR_WPT_DEFAULT_DIR;
}

struct LoadedFile {
  std::string path;
  json data;
  std::string error;  // non-empty when the file could not be read or parsed
};

LoadedFile load_wpt_file(const std::string& name) {
  LoadedFile loaded;
  loaded.path = wpt_dir() + "/" + name;
  std::ifstream in(loaded.path);
  if (!in) {
    loaded.error = "cannot open " + loaded.path + " (set VELOMIR_WPT_DIR)";
    return loaded;
  }
  loaded.data = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (loaded.data.is_discarded() || !loaded.data.is_array()) {
    loaded.error = "cannot parse " + loaded.path + " as a JSON array";
  }
  return loaded;
}

// Printable form of test input for messages: control and non-ASCII bytes as \xNN.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Test names may only hold letters, digits and underscores.
std::string instance_name(std::size_t index, std::string_view input) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "i%04zu_", index);
  std::string name = prefix;
  for (const char c : input) {
    if (name.size() >= 48) break;
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= 'A' && byte <= 'Z');
    if (keep) {
      name += c;
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

// The single instance that stands for a data file that could not be loaded.
template <class Case>
std::string instance_name(const Case& c) {
  if (!c.load_error.empty()) return "data_missing";
  if constexpr (requires { c.entry; }) {
    return instance_name(c.index, c.input());
  } else {
    return instance_name(c.index, c.input);
  }
}

std::optional<std::string> optional_string(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Collects mismatches of one case, then reports them as failures or, for a case in the
// known-failure table, as a known failure.
class Outcome {
 public:
  void expect_equal(const char* what, const std::string& actual, const std::string& expected) {
    if (actual != expected) {
      problems_.push_back(std::string(what) + ": got \"" + escaped(actual) + "\", expected \"" +
                          escaped(expected) + "\"");
    }
  }
  void problem(std::string text) { problems_.push_back(std::move(text)); }

  void report(std::string_view file, std::string_view input) const {
    const KnownFailure* known = known_failure(file, input);
    if (known == nullptr) {
      for (const std::string& text : problems_) ADD_FAILURE() << text;
      return;
    }
    if (problems_.empty()) {
      ADD_FAILURE() << "passes now; remove it from the known-failure table";
      return;
    }
    std::cout << "[ KNOWN FAILURE ] " << escaped(input) << ": " << known->reason << "\n";
    for (const std::string& text : problems_) std::cout << "    " << text << "\n";
  }

 private:
  std::vector<std::string> problems_;
};

// urltestdata.json -----------------------------------------------------------------------

struct UrlCase {
  std::size_t index = 0;
  std::string load_error;
  json entry;

  std::string input() const {
    return entry.is_object() ? entry.value("input", std::string{}) : std::string{};
  }
};

void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << "#" << c.index << " " << escaped(c.input());
}

std::vector<UrlCase> url_cases() {
  std::vector<UrlCase> cases;
  LoadedFile file = load_wpt_file("urltestdata.json");
  if (!file.error.empty()) {
    cases.push_back(UrlCase{0, file.error, {}});
    return cases;
  }
  for (std::size_t i = 0; i < file.data.size(); ++i) {
    if (file.data[i].is_object()) cases.push_back(UrlCase{i, {}, file.data[i]});
  }
  return cases;
}

class UrlTestData : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlTestData, ParsesAsExpected) {
  const UrlCase& test_case = GetParam();
  ASSERT_TRUE(test_case.load_error.empty()) << test_case.load_error;
  const json& entry = test_case.entry;
  const std::string input = test_case.input();
  const std::optional<std::string> base_text = optional_string(entry, "base");
  const bool expect_failure = entry.value("failure", false);

  Outcome outcome;
  std::optional<Url> base;
  if (base_text) {
    auto parsed_base = parse(*base_text);
    ASSERT_TRUE(parsed_base.ok()) << "base does not parse: " << parsed_base.error().message;
    base = std::move(*parsed_base);
  }
  const auto result = parse(input, base ? &*base : nullptr);

  if (expect_failure) {
    if (result.ok()) outcome.problem("expected failure, got " + escaped(result->href()));
  } else if (!result.ok()) {
    outcome.problem("expected success, got \"" + result.error().message + "\"");
  } else {
    const Url& url = *result;
    const struct {
      const char* key;
      std::string actual;
    } components[] = {
        {"href", url.href()},           {"protocol", url.protocol()},
        {"username", url.username},     {"password", url.password},
        {"host", url.host_and_port()},  {"hostname", url.hostname()},
        {"port", url.port_string()},    {"pathname", url.pathname()},
        {"search", url.search()},       {"hash", url.hash()},
    };
    for (const auto& component : components) {
      if (const auto expected = optional_string(entry, component.key)) {
        outcome.expect_equal(component.key, component.actual, *expected);
      }
    }
    if (const auto expected_origin = optional_string(entry, "origin")) {
      outcome.expect_equal("origin", url.origin().serialize(), *expected_origin);
    }
    // Serializing and parsing again must give the same URL.
    const auto reparsed = parse(url.href());
    if (!reparsed.ok()) {
      outcome.problem("href does not parse again: " + reparsed.error().message);
    } else {
      outcome.expect_equal("href after re-parsing", reparsed->href(), url.href());
    }
  }
  outcome.report("urltestdata.json", input);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(url_cases()),
                         [](const testing::TestParamInfo<UrlCase>& info) {
                           return instance_name(info.param);
                         });

// toascii.json ---------------------------------------------------------------------------

struct ToAsciiCase {
  std::size_t index = 0;
  std::string load_error;
  std::string input;
  std::optional<std::string> output;  // nullopt: the host is rejected
};

void PrintTo(const ToAsciiCase& c, std::ostream* os) {
  *os << "#" << c.index << " " << escaped(c.input);
}

std::vector<ToAsciiCase> to_ascii_cases() {
  std::vector<ToAsciiCase> cases;
  LoadedFile file = load_wpt_file("toascii.json");
  if (!file.error.empty()) {
    cases.push_back(ToAsciiCase{0, file.error, {}, {}});
    return cases;
  }
  for (std::size_t i = 0; i < file.data.size(); ++i) {
    const json& entry = file.data[i];
    if (!entry.is_object()) continue;
    cases.push_back(ToAsciiCase{i, {}, entry.at("input").get<std::string>(),
                                optional_string(entry, "output")});
  }
  return cases;
}

class ToAsciiTestData : public testing::TestWithParam<ToAsciiCase> {};

// The host goes through the URL parser and through the host and hostname setters, which run
// the parser with a state override on "https://x/x".
TEST_P(ToAsciiTestData, HostConvertsAsExpected) {
  const ToAsciiCase& test_case = GetParam();
  ASSERT_TRUE(test_case.load_error.empty()) << test_case.load_error;
  Outcome outcome;

  const auto result = parse("https://" + test_case.input + "/x");
  if (!test_case.output) {
    if (result.ok()) outcome.problem("expected failure, got " + escaped(result->href()));
  } else if (!result.ok()) {
    outcome.problem("expected success, got \"" + result.error().message + "\"");
  } else {
    outcome.expect_equal("host", result->host_and_port(), *test_case.output);
    outcome.expect_equal("hostname", result->hostname(), *test_case.output);
    outcome.expect_equal("pathname", result->pathname(), "/x");
    outcome.expect_equal("href", result->href(), "https://" + *test_case.output + "/x");
  }

  const std::string unchanged = "x";
  for (const StateOverride setter : {StateOverride::kHost, StateOverride::kHostname}) {
    auto url = parse("https://x/x");
    ASSERT_TRUE(url.ok());
    (void)basic_parse(test_case.input, *url, setter);
    const char* what = setter == StateOverride::kHost ? "host setter" : "hostname setter";
    const std::string actual =
        setter == StateOverride::kHost ? url->host_and_port() : url->hostname();
    outcome.expect_equal(what, actual, test_case.output.value_or(unchanged));
  }
  outcome.report("toascii.json", test_case.input);
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAsciiTestData, testing::ValuesIn(to_ascii_cases()),
                         [](const testing::TestParamInfo<ToAsciiCase>& info) {
                           return instance_name(info.param);
                         });

// percent-encoding.json ------------------------------------------------------------------

// The file gives the expected query for several document encodings. This library encodes
// URLs as UTF-8 only (as the URL API does), so the "utf-8" expectation of every case runs
// here; the legacy-encoding expectations do not apply and are counted by the test below.
struct PercentEncodingCase {
  std::size_t index = 0;
  std::string load_error;
  std::string input;
  std::string utf8_output;
};

void PrintTo(const PercentEncodingCase& c, std::ostream* os) {
  *os << "#" << c.index << " " << escaped(c.input);
}

std::vector<PercentEncodingCase> percent_encoding_cases() {
  std::vector<PercentEncodingCase> cases;
  LoadedFile file = load_wpt_file("percent-encoding.json");
  if (!file.error.empty()) {
    cases.push_back(PercentEncodingCase{0, file.error, {}, {}});
    return cases;
  }
  for (std::size_t i = 0; i < file.data.size(); ++i) {
    const json& entry = file.data[i];
    if (!entry.is_object()) continue;
    const json& output = entry.at("output");
    if (!output.contains("utf-8")) continue;
    cases.push_back(PercentEncodingCase{i, {}, entry.at("input").get<std::string>(),
                                        output.at("utf-8").get<std::string>()});
  }
  return cases;
}

class PercentEncodingTestData : public testing::TestWithParam<PercentEncodingCase> {};

TEST_P(PercentEncodingTestData, QueryAndFragmentEncodeAsUtf8) {
  const PercentEncodingCase& test_case = GetParam();
  ASSERT_TRUE(test_case.load_error.empty()) << test_case.load_error;
  Outcome outcome;
  const auto result =
      parse("https://doesnotmatter.invalid/?" + test_case.input + "#" + test_case.input);
  if (!result.ok()) {
    outcome.problem("does not parse: " + result.error().message);
  } else {
    outcome.expect_equal("search", result->search(), "?" + test_case.utf8_output);
    outcome.expect_equal("hash", result->hash(), "#" + test_case.utf8_output);
  }
  outcome.report("percent-encoding.json", test_case.input);
}

INSTANTIATE_TEST_SUITE_P(Wpt, PercentEncodingTestData,
                         testing::ValuesIn(percent_encoding_cases()),
                         [](const testing::TestParamInfo<PercentEncodingCase>& info) {
                           return instance_name(info.param);
                         });

TEST(PercentEncodingLegacyEncodings, AreListedAsNotApplicable) {
  LoadedFile file = load_wpt_file("percent-encoding.json");
  ASSERT_TRUE(file.error.empty()) << file.error;
  std::size_t not_applicable = 0;
  for (const json& entry : file.data) {
    if (!entry.is_object()) continue;
    for (const auto& [encoding, expected] : entry.at("output").items()) {
      if (encoding == "utf-8") continue;
      ++not_applicable;
      std::cout << "[ NOT APPLICABLE ] " << escaped(entry.at("input").get<std::string>())
                << " as " << encoding << " (expects " << expected.get<std::string>() << ")\n";
    }
  }
  std::cout << not_applicable
            << " legacy-encoding expectations do not apply: the parser encodes queries as "
               "UTF-8 only, as the URL API does.\n";
  RecordProperty("not_applicable", static_cast<int>(not_applicable));
  EXPECT_GT(not_applicable, 0u);
}

TEST(WptKnownFailures, AreCountedWithReasons) {
  const std::size_t count = known_failure_count();
  std::cout << "Known WPT failures: " << count << "\n";
  for (const KnownFailure& entry : kKnownFailures) {
    if (entry.file == nullptr) continue;
    std::cout << "  " << entry.file << " " << escaped(entry.input) << ": " << entry.reason
              << "\n";
  }
  RecordProperty("known_failures", static_cast<int>(count));
}

}  // namespace
}  // namespace velomir::url
