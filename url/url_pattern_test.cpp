// URL Pattern against web-platform-tests' urlpatterntestdata.json, one test per entry,
// checked the way the suite's own harness (urlpatterntests.js) checks it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.hpp"
#include "url/url_pattern.hpp"
#include "url/url_pattern_wpt_data.hpp"

namespace velomir::url {
namespace {

using nlohmann::json;
using wpt::bind_constructor;
using wpt::bind_match;
using wpt::ConstructorCall;
using wpt::MatchCall;
using wpt::to_init;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// Entries that cannot pass for a reason outside this library, with that reason. A listed
// entry that fails is reported as skipped with its reason; one that passes fails, so the
// table never outlives its cause.
const std::map<std::size_t, std::string>& known_failures() {
  static const std::map<std::size_t, std::string> kKnownFailures = {};
  return kKnownFailures;
}

std::string wpt_dir() {
  const char* env = std::getenv("VELOMIR_WPT_DIR");
  if (env != nullptr && *env != '\0') return env;
  return VELOMIR_WPT_DEFAULT_DIR;
}

struct WptCase {
  std::size_t index = 0;
  json entry;
  std::string load_error;  // set on the single placeholder case when loading failed
};

void PrintTo(const WptCase& c, std::ostream* os) { *os << "#" << c.index << " " << c.entry.dump(); }

std::vector<WptCase> load_cases() {
  const json data = wpt::load_urlpattern_test_data(wpt_dir());
  if (!data.is_array()) {
    return {WptCase{0, json(), "cannot load urlpatterntestdata.json from " + wpt_dir()}};
  }
  std::vector<WptCase> cases;
  for (std::size_t i = 0; i < data.size(); ++i) cases.push_back(WptCase{i, data[i], ""});
  return cases;
}

std::string case_name(const testing::TestParamInfo<WptCase>& info) {
  if (!info.param.load_error.empty()) return "data_not_loaded";
  std::string summary = info.param.entry["pattern"].dump();
  if (info.param.entry.contains("inputs")) summary += "_" + info.param.entry["inputs"].dump();
  std::string name = "i" + std::to_string(info.param.index) + "_";
  bool separator = true;
  for (const char c : summary) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word) {
      name += c;
      separator = false;
    } else if (!separator) {
      name += '_';
      separator = true;
    }
    if (name.size() >= 72) break;
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

const std::string& component_of(const UrlPattern& pattern, const std::string& name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

const UrlPatternComponentResult& component_of(const UrlPatternResult& result,
                                              const std::string& name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

const std::optional<std::string>& component_of(const UrlPatternInit& init,
                                               const std::string& name) {
  if (name == "protocol") return init.protocol;
  if (name == "username") return init.username;
  if (name == "password") return init.password;
  if (name == "hostname") return init.hostname;
  if (name == "port") return init.port;
  if (name == "pathname") return init.pathname;
  if (name == "search") return init.search;
  return init.hash;
}

bool is_exactly_empty(const json& entry, const std::string& component) {
  if (!entry.contains("exactly_empty_components")) return false;
  for (const json& name : entry["exactly_empty_components"]) {
    if (name == component) return true;
  }
  return false;
}

bool truthy_string(const json& object, const std::string& key) {
  return object.is_object() && object.contains(key) && object[key].is_string() &&
         !object[key].get<std::string>().empty();
}

// The harness's rule for a pattern string the entry does not spell out.
std::string expected_pattern_component(const json& entry, const std::string& component) {
  if (entry.contains("expected_obj") && entry["expected_obj"].is_object() &&
      entry["expected_obj"].contains(component)) {
    return entry["expected_obj"][component].get<std::string>();
  }
  const json& args = entry["pattern"];
  const json first = args.empty() ? json() : args[0];
  std::optional<Url> base;
  if (truthy_string(first, "baseURL")) {
    auto parsed = parse(first["baseURL"].get<std::string>());
    if (parsed) base = parsed.value();
  } else if (args.size() > 1 && args[1].is_string()) {
    auto parsed = parse(args[1].get<std::string>());
    if (parsed) base = parsed.value();
  }
  static const std::map<std::string, std::vector<std::string>> kEarlierComponents = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (is_exactly_empty(entry, component)) return "";
  if (truthy_string(first, component)) return first[component].get<std::string>();
  if (first.is_object()) {
    for (const std::string& earlier : kEarlierComponents.at(component)) {
      if (first.contains(earlier)) return "*";
    }
  }
  if (base && component != "username" && component != "password") {
    if (component == "protocol") return base->scheme;
    if (component == "hostname") return base->hostname();
    if (component == "port") return base->port_string();
    if (component == "pathname") return base->pathname();
    const std::string value = component == "search" ? base->search() : base->hash();
    return value.empty() ? value : value.substr(1);
  }
  return "*";
}

std::string show(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "undefined";
}

using Groups = std::map<std::string, std::optional<std::string>>;

std::string show(const Groups& groups) {
  std::string out = "{";
  for (const auto& [name, value] : groups) {
    if (out.size() > 1) out += ", ";
    out += name + ": " + show(value);
  }
  return out + "}";
}

void check_exec_result(const json& entry, const json& expected_match,
                       const UrlPatternResult& result, std::vector<std::string>& problems) {
  const json expected_inputs = expected_match.contains("inputs")
                                   ? expected_match["inputs"]
                                   : entry.value("inputs", json::array());
  if (result.inputs.size() != expected_inputs.size()) {
    problems.push_back("exec() result has " + std::to_string(result.inputs.size()) +
                       " inputs, expected " + std::to_string(expected_inputs.size()));
  } else {
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
      const json& expected = expected_inputs[i];
      if (const auto* text = std::get_if<std::string>(&result.inputs[i])) {
        if (!expected.is_string() || expected.get<std::string>() != *text) {
          problems.push_back("exec() inputs[" + std::to_string(i) + "] is \"" + *text +
                             "\", expected " + expected.dump());
        }
        continue;
      }
      const UrlPatternInit& init = std::get<UrlPatternInit>(result.inputs[i]);
      const UrlPatternInit wanted = expected.is_object() ? to_init(expected) : UrlPatternInit{};
      for (const std::string component : kComponents) {
        if (component_of(init, component) != component_of(wanted, component)) {
          problems.push_back("exec() inputs[" + std::to_string(i) + "]." + component + " is " +
                             show(component_of(init, component)) + ", expected " +
                             show(component_of(wanted, component)));
        }
      }
    }
  }
  for (const std::string component : kComponents) {
    std::string expected_input;
    Groups expected_groups;
    if (expected_match.contains(component) && expected_match[component].is_object()) {
      const json& expected = expected_match[component];
      expected_input = expected.value("input", "");
      const json groups = expected.value("groups", json::object());
      for (const auto& [name, value] : groups.items()) {
        expected_groups[name] =
            value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
      }
    } else if (!is_exactly_empty(entry, component)) {
      expected_groups["0"] = "";  // a default "*" pattern captures the empty input
    }
    const UrlPatternComponentResult& actual = component_of(result, component);
    const Groups actual_groups(actual.groups.begin(), actual.groups.end());
    if (actual.input != expected_input) {
      problems.push_back("exec()." + component + ".input is \"" + actual.input +
                         "\", expected \"" + expected_input + "\"");
    }
    if (actual_groups != expected_groups) {
      problems.push_back("exec()." + component + ".groups is " + show(actual_groups) +
                         ", expected " + show(expected_groups));
    }
  }
}

// Every way the implementation departs from the entry; empty when it passes.
std::vector<std::string> check_entry(const json& entry) {
  std::vector<std::string> problems;
  const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  const ConstructorCall construct = bind_constructor(entry["pattern"]);
  if (!construct.binds) {
    // The JavaScript binding throws a TypeError before URLPattern runs.
    if (!expect_error) problems.push_back("constructor arguments bind to no overload");
    return problems;
  }
  auto created = UrlPattern::create_from_input(construct.input, construct.base_url,
                                                construct.options);
  if (expect_error) {
    if (created.ok()) {
      problems.push_back("construction succeeded; expected an error");
    } else if (created.error().message.rfind("Invalid URL pattern: ", 0) != 0) {
      problems.push_back("error message lacks its prefix: " + created.error().message);
    }
    return problems;
  }
  if (!created.ok()) {
    problems.push_back("construction failed: " + created.error().message);
    return problems;
  }
  const UrlPattern& pattern = created.value();
  for (const std::string component : kComponents) {
    const std::string expected = expected_pattern_component(entry, component);
    const std::string& actual = component_of(pattern, component);
    if (actual != expected) {
      problems.push_back("pattern." + component + " is \"" + actual + "\", expected \"" +
                         expected + "\"");
    }
  }
  const MatchCall call = bind_match(entry.value("inputs", json::array()));
  const auto tested = pattern.test(call.input, call.base_url);
  const auto executed = pattern.exec(call.input, call.base_url);
  const json expected_match = entry.value("expected_match", json());
  if (expected_match == "error") {
    if (tested.ok()) problems.push_back("test() succeeded; expected an error");
    if (executed.ok()) problems.push_back("exec() succeeded; expected an error");
    return problems;
  }
  if (!tested.ok() || !executed.ok()) {
    problems.push_back("test()/exec() failed: " +
                       (tested.ok() ? executed.error().message : tested.error().message));
    return problems;
  }
  const bool expect_match = expected_match.is_object();
  if (tested.value() != expect_match) {
    problems.push_back(std::string("test() returned ") + (tested.value() ? "true" : "false"));
  }
  if (!expect_match) {
    if (executed.value()) problems.push_back("exec() matched; expected null");
    return problems;
  }
  if (!executed.value()) {
    problems.push_back("exec() returned null");
    return problems;
  }
  check_exec_result(entry, expected_match, *executed.value(), problems);
  return problems;
}

class UrlPatternWpt : public testing::TestWithParam<WptCase> {};

TEST_P(UrlPatternWpt, MatchesExpectations) {
  const WptCase& wpt = GetParam();
  ASSERT_TRUE(wpt.load_error.empty()) << wpt.load_error;
  const std::vector<std::string> problems = check_entry(wpt.entry);
  std::string report;
  for (const std::string& problem : problems) report += "\n  " + problem;
  const auto known = known_failures().find(wpt.index);
  if (known != known_failures().end()) {
    ASSERT_FALSE(problems.empty())
        << "entry " << wpt.index << " passes now; remove it from the known failures";
    GTEST_SKIP() << "known failure (" << known->second << "):" << report;
  }
  EXPECT_TRUE(problems.empty()) << "entry " << wpt.index << ": " << wpt.entry.dump() << report;
}

INSTANTIATE_TEST_SUITE_P(Data, UrlPatternWpt, testing::ValuesIn(load_cases()), case_name);

TEST(UrlPatternWptKnownFailures, AreCountedAndEachHasAReason) {
  std::cout << "[ KNOWN    ] " << known_failures().size()
            << " urlpatterntestdata.json entries listed as known failures\n";
  RecordProperty("known_failures", static_cast<int>(known_failures().size()));
  for (const auto& [index, reason] : known_failures()) {
    EXPECT_FALSE(reason.empty()) << "entry " << index << " needs a reason";
  }
}

}  // namespace
}  // namespace velomir::url
