/*
 * Turns URL pattern text or dictionaries into eight compiled component matchers, and matches URLs
 * or dictionaries against them. Both create forms repair the text encoding, then go through
 * process_init and compile_components, and end as one const block held by shared_ptr, so copies of
 * a pattern share it. Matching reduces the input to eight plain strings in match_input; test runs
 * the regular expressions over them, and exec calls test before it prepares the input again to
 * collect groups. A pattern without a component block matches nothing and reads as empty strings.
 */
#include "url/url_pattern.hpp"

#include <array>
#include <utility>

#include "url/url.hpp"
#include "url/url_pattern_canonicalize.hpp"
#include "url/url_pattern_component.hpp"
#include "url/url_pattern_constructor_string.hpp"
#include "url/url_pattern_init.hpp"
#include "url/url_pattern_parser.hpp"
#include "url/url_pattern_text.hpp"
#include "url/url_utf8.hpp"

namespace velomir::url {
namespace {

using pattern::InitType;
using pattern::PatternOptions;

// Input arrives as bytes; the algorithms see the USVString a browser would (ill-formed
// UTF-8 read as U+FFFD).
std::string usv(std::string_view text) { return detail::to_valid_utf8(text); }

// Keeps a missing field missing instead of making it empty. The difference matters later:
// compile_components replaces a missing field by "*", while an empty one stays an empty pattern.
std::optional<std::string> usv_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return usv(*text);
}

// The initializer is positional and the fields share one type, so its order must follow the
// declaration of UrlPatternInit; a swapped pair would still compile.
UrlPatternInit usv(const UrlPatternInit& init) {
  return UrlPatternInit{usv_optional(init.protocol), usv_optional(init.username),
                        usv_optional(init.password), usv_optional(init.hostname),
                        usv_optional(init.port),     usv_optional(init.pathname),
                        usv_optional(init.search),   usv_optional(init.hash),
                        usv_optional(init.base_url)};
}

// Looks at the start of the pattern text only: "[::1]", "{[::1]}" and "\[::1]" count as IPv6,
// "example.com" does not. The size check lets input[1] be read, and makes a lone "[" return false.
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// Takes the dictionary by value because it fills in fields and may clear the port before
// compiling. The first component that fails ends the work with its error. The protocol has to be
// compiled before the pathname, whose options depend on it.
Result<UrlPattern::Components> compile_components(UrlPatternInit processed,
                                                  UrlPatternOptions options) {
  for (auto* component : {&processed.protocol, &processed.username, &processed.password,
                          &processed.hostname, &processed.port, &processed.pathname,
                          &processed.search, &processed.hash}) {
    // After this loop all eight fields hold a value, which the unchecked dereferences below rely
    // on.
    if (!*component) *component = "*";
  }
  // A special scheme's default port is the same as no port.
  if (is_special_scheme(*processed.protocol)) {
    // The comparison is on literal pattern text: protocol "https" with port "443" gets an empty
    // port, as a parsed URL would have. A protocol such as "http{s}?" is not itself a scheme name,
    // so its port stays as written.
    const auto port = default_port(*processed.protocol);
    if (port && *processed.port == std::to_string(*port)) processed.port = "";
  }
  UrlPattern::Components components;
  // Writes to the target only on success, and passes the compile error back unchanged otherwise.
  const auto compile = [](UrlPattern::Component& target, const std::string& input,
                          pattern::EncodingCallback callback,
                          const PatternOptions& compile_options) -> Result<void> {
    auto component = pattern::compile_component(input, callback, compile_options);
    if (!component) return component.error();
    target = std::move(component.value());
    return {};
  };
  const PatternOptions defaults = pattern::default_options();
  if (auto r = compile(components.protocol, *processed.protocol,
                       pattern::canonicalize_protocol, defaults);
      !r) {
    return r.error();
  }
  if (auto r = compile(components.username, *processed.username,
                       pattern::canonicalize_username, defaults);
      !r) {
    return r.error();
  }
  if (auto r = compile(components.password, *processed.password,
                       pattern::canonicalize_password, defaults);
      !r) {
    return r.error();
  }
  // One callback serves the whole hostname, picked from its first characters, because an IPv6
  // address in brackets follows other rules than a domain name.
  const auto hostname_callback = hostname_pattern_is_ipv6_address(*processed.hostname)
                                     ? pattern::canonicalize_ipv6_hostname
                                     : pattern::canonicalize_hostname;
  if (auto r = compile(components.hostname, *processed.hostname, hostname_callback,
                       pattern::hostname_options());
      !r) {
    return r.error();
  }
  if (auto r = compile(components.port, *processed.port,
                       pattern::canonicalize_port_without_protocol, defaults);
      !r) {
    return r.error();
  }
  // Case folding starts here: the protocol, username, password, hostname and port above are
  // compiled without the caller's ignore_case, while the pathname, search and hash take it.
  PatternOptions compile_options = defaults;
  compile_options.ignore_case = options.ignore_case;
  // Pathnames split into "/" segments only where the protocol can be special.
  if (pattern::protocol_component_matches_special_scheme(components.protocol)) {
    // These options do not derive from compile_options, so ignore_case has to be copied again or
    // it would be lost for segmented paths. The other branch treats the path as opaque and uses
    // compile_options as they are.
    PatternOptions path_options = pattern::pathname_options();
    path_options.ignore_case = options.ignore_case;
    if (auto r = compile(components.pathname, *processed.pathname,
                         pattern::canonicalize_pathname, path_options);
        !r) {
      return r.error();
    }
  } else if (auto r = compile(components.pathname, *processed.pathname,
                              pattern::canonicalize_opaque_pathname, compile_options);
             !r) {
    return r.error();
  }
  if (auto r = compile(components.search, *processed.search, pattern::canonicalize_search,
                       compile_options);
      !r) {
    return r.error();
  }
  if (auto r = compile(components.hash, *processed.hash, pattern::canonicalize_hash,
                       compile_options);
      !r) {
    return r.error();
  }
  return components;
}

// Expects text that has already been through usv; both callers see to that. The finished
// components are moved into a const block, so nothing can change them once copies of the pattern
// share it.
Result<UrlPattern> create_from_init(const UrlPatternInit& init, UrlPatternOptions options) {
  auto processed = pattern::process_init(init, InitType::kPattern);
  if (!processed) return processed.error();
  auto components = compile_components(std::move(processed.value()), options);
  if (!components) return components.error();
  UrlPattern result;
  result.components_ =
      std::make_shared<const UrlPattern::Components>(std::move(components.value()));
  return result;
}

// The eight component strings a URL or a dictionary input is matched as.
struct MatchInput {
  // match_input fills this by position, so the order here and in its two initializers must stay
  // the same.
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// Runs one component's regular expression and pairs each group name with its capture. The capture
// number comes from group_numbers, not from the position in the list, since groups written inside
// a regexp group use up numbers too. If the expression does not match, the groups stay empty and
// the input is still recorded.
UrlPatternComponentResult component_result(const UrlPattern::Component& component,
                                           std::string input) {
  UrlPatternComponentResult result;
  const auto captures = component.regex.exec(input);
  if (captures) {
    for (std::size_t i = 0; i < component.group_names.size(); ++i) {
      const auto number = static_cast<std::size_t>(component.group_numbers[i]);
      std::optional<std::string> value;
      // A number past the end of the captures leaves the value as nullopt, the same as an optional
      // group that took no part.
      if (number < captures->size()) value = (*captures)[number];
      result.groups.emplace_back(component.group_names[i], std::move(value));
    }
  }
  // Moved last, because exec above still reads the string.
  result.input = std::move(input);
  return result;
}

// The accessors return references, so the fallback must be an object that outlives the call.
const std::string& empty_string() {
  static const std::string kEmpty;
  return kEmpty;
}

}  // namespace

Result<UrlPattern> UrlPattern::create(std::string_view pattern_text,
                                      std::optional<std::string_view> base_url,
                                      UrlPatternOptions options) {
  auto init = pattern::parse_constructor_string(usv(pattern_text));
  if (!init) return init.error();
  // Text such as "/foo" yields no protocol, and without a base there is nothing to take one from.
  if (!base_url && !init.value().protocol) {
    return pattern::pattern_error("a relative pattern needs a base URL");
  }
  if (base_url) init.value().base_url = usv(*base_url);
  return create_from_init(init.value(), options);
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
  return create_from_init(usv(init), options);
}

// Only a string may come with a separate base; a dictionary carries its own in base_url.
Result<UrlPattern> UrlPattern::create_from_input(const UrlPatternInput& input,
                                                 std::optional<std::string_view> base_url,
                                                 UrlPatternOptions options) {
  if (const auto* text = std::get_if<std::string>(&input)) {
    return create(*text, base_url, options);
  }
  if (base_url) {
    return pattern::pattern_error("a base URL may not be given with a dictionary input");
  }
  return create(std::get<UrlPatternInit>(input), options);
}

namespace {

// "match" up to the regular expressions: nullopt where the Standard returns null before
// matching, an error only where it throws.
Result<std::optional<MatchInput>> match_input(const UrlPatternInput& input,
                                              std::optional<std::string_view> base_url) {
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    if (base_url) {
      return pattern::pattern_error("a base URL may not be given with a dictionary input");
    }
    // A dictionary that cannot be processed as a URL counts as no match, not as an error, unlike
    // the base URL check above.
    auto applied = pattern::process_init(usv(*init), InitType::kUrl);
    if (!applied) return std::optional<MatchInput>();
    UrlPatternInit& a = applied.value();
    // The fields are dereferenced unchecked, so process_init has to return all eight set in kUrl
    // mode.
    return std::optional<MatchInput>(MatchInput{*a.protocol, *a.username, *a.password,
                                                *a.hostname, *a.port, *a.pathname,
                                                *a.search, *a.hash});
  }
  const std::string text = usv(std::get<std::string>(input));
  std::optional<Url> base;
  if (base_url) {
    auto parsed_base = parse(usv(*base_url));
    // A base that does not parse means no match, even when the text is an absolute URL by itself.
    if (!parsed_base) return std::optional<MatchInput>();
    base = std::move(parsed_base.value());
  }
  auto url = parse(text, base ? &*base : nullptr);
  if (!url) return std::optional<MatchInput>();
  const Url& u = url.value();
  // Absent parts become empty strings, so a URL with no query and one ending in a bare "?" are
  // matched alike. A port equal to the scheme's default is already absent after parsing, which
  // agrees with the port cleared in compile_components.
  return std::optional<MatchInput>(
      MatchInput{u.scheme, u.username, u.password, u.host.value_or(""),
                 u.port ? std::to_string(*u.port) : std::string(), u.pathname(),
                 u.query.value_or(""), u.fragment.value_or("")});
}

}  // namespace

Result<bool> UrlPattern::test(const UrlPatternInput& input,
                              std::optional<std::string_view> base_url) const {
  auto prepared = match_input(input, base_url);
  if (!prepared) return prepared.error();
  // Checked after the error, so a dictionary with a base URL is reported as an error even on a
  // pattern without components.
  if (!prepared.value() || !components_) return false;
  const MatchInput& m = *prepared.value();
  const Components& c = *components_;
  return c.protocol.regex.test(m.protocol) && c.username.regex.test(m.username) &&
         c.password.regex.test(m.password) && c.hostname.regex.test(m.hostname) &&
         c.port.regex.test(m.port) && c.pathname.regex.test(m.pathname) &&
         c.search.regex.test(m.search) && c.hash.regex.test(m.hash);
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  auto matched = test(input, base_url);
  if (!matched) return matched.error();
  if (!matched.value()) return std::optional<UrlPatternResult>();
  // A second pass collects the groups; test() above keeps the failing case cheap.
  auto prepared = match_input(input, base_url);
  // No checks are needed before these dereferences: test() returned true, which takes both a
  // prepared input and a component block, and the same arguments are prepared again here.
  MatchInput m = std::move(*prepared.value());
  const Components& c = *components_;
  UrlPatternResult result;
  result.inputs.push_back(input);
  // The result echoes the caller's own input and base, not the repaired text that was matched.
  if (base_url && std::holds_alternative<std::string>(input)) {
    result.inputs.emplace_back(std::string(*base_url));
  }
  result.protocol = component_result(c.protocol, std::move(m.protocol));
  result.username = component_result(c.username, std::move(m.username));
  result.password = component_result(c.password, std::move(m.password));
  result.hostname = component_result(c.hostname, std::move(m.hostname));
  result.port = component_result(c.port, std::move(m.port));
  result.pathname = component_result(c.pathname, std::move(m.pathname));
  result.search = component_result(c.search, std::move(m.search));
  result.hash = component_result(c.hash, std::move(m.hash));
  return std::optional<UrlPatternResult>(std::move(result));
}

// Folds errors into false. With no base to resolve against, a relative reference such as "/app/"
// is false as well.
bool UrlPattern::matches(std::string_view url) const {
  auto result = test(UrlPatternInput(std::string(url)));
  return result.ok() && result.value();
}

// This and the next seven accessors return the compiled component's pattern string, not the text
// given to create, so a field left out can read "*". The reference points into the shared block
// and lasts as long as some copy of the pattern holds it.
const std::string& UrlPattern::protocol() const {
  return components_ ? components_->protocol.pattern_string : empty_string();
}
const std::string& UrlPattern::username() const {
  return components_ ? components_->username.pattern_string : empty_string();
}
const std::string& UrlPattern::password() const {
  return components_ ? components_->password.pattern_string : empty_string();
}
const std::string& UrlPattern::hostname() const {
  return components_ ? components_->hostname.pattern_string : empty_string();
}
const std::string& UrlPattern::port() const {
  return components_ ? components_->port.pattern_string : empty_string();
}
const std::string& UrlPattern::pathname() const {
  return components_ ? components_->pathname.pattern_string : empty_string();
}
const std::string& UrlPattern::search() const {
  return components_ ? components_->search.pattern_string : empty_string();
}
const std::string& UrlPattern::hash() const {
  return components_ ? components_->hash.pattern_string : empty_string();
}

// One component with a regexp group is enough; a pattern without components has none.
bool UrlPattern::has_regexp_groups() const {
  if (!components_) return false;
  const Components& c = *components_;
  for (const Component* component : {&c.protocol, &c.username, &c.password, &c.hostname,
                                     &c.port, &c.pathname, &c.search, &c.hash}) {
    if (component->has_regexp_groups) return true;
  }
  return false;
}

std::string escape_pattern_string(std::string_view text) { return pattern::escape_pattern_string(text); }

}  // namespace velomir::url
