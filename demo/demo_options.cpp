#include "demo/demo_options.hpp"

#include <charconv>

namespace velomir::demo {
namespace {

Result<int> parse_number(const std::string& text, int lowest, int highest, const char* what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return fail(std::string("invalid ") + what + ": '" + text + "'");
  }
  return value;
}

}  // namespace

Result<DemoOptions> parse_demo_options(const std::vector<std::string>& arguments,
                                       const EnvironmentLookup& environment) {
  DemoOptions options;
  if (auto host = environment("VELOMIR_DEMO_HOST")) options.host = *host;
  if (auto issuer = environment("VELOMIR_DEMO_ISSUER")) options.issuer = *issuer;
  if (auto port = environment("VELOMIR_DEMO_PORT")) {
    Result<int> number = parse_number(*port, 0, 65535, "VELOMIR_DEMO_PORT");
    if (!number) return number.error();
    options.port = *number;
  }

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    if (flag != "--host" && flag != "--port" && flag != "--issuer" && flag != "--config-status") {
      return fail("unknown argument '" + flag + "'");
    }
    if (i + 1 == arguments.size()) return fail(flag + " needs a value");
    const std::string& value = arguments[++i];
    if (flag == "--host") {
      options.host = value;
    } else if (flag == "--issuer") {
      options.issuer = value;
    } else {
      const bool is_port = flag == "--port";
      Result<int> number = parse_number(value, is_port ? 0 : 100, is_port ? 65535 : 599,
                                        flag.c_str());
      if (!number) return number.error();
      (is_port ? options.port : options.config_status) = *number;
    }
  }
  if (options.host.empty()) return fail("the host must not be empty");
  return options;
}

}  // namespace velomir::demo
