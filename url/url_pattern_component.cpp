#include "url/url_pattern_component.hpp"

#include <utility>

#include "url/url_pattern_ecma_regex.hpp"
#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

void append_literal_text(std::string& out, std::string_view text) {
  for (const char32_t c : decode_utf8(text)) append_pcre2_literal(out, c);
}

std::string literal(std::string_view text) {
  std::string out;
  append_literal_text(out, text);
  return out;
}

// The PCRE2 form of "[^<delimiter>]+?"; with no delimiter "[^]" is any code point.
std::string segment_wildcard_pcre2(const PatternOptions& options) {
  if (options.delimiter_code_point.empty()) return "(?s:.)+?";
  return "[^" + literal(options.delimiter_code_point) + "]+?";
}

}  // namespace

// Follows the Standard's "generate a regular expression and name list" form by form; the
// capture numbers are taken in the order the "(" appear, as ECMAScript numbers them.
Result<std::string> generate_regular_expression(const std::vector<Part>& parts,
                                                const PatternOptions& options,
                                                std::vector<int>& group_numbers) {
  EcmaRegexTranslator translator;
  std::string out = "^";
  for (const Part& part : parts) {
    const std::string modifier = modifier_to_string(part.modifier);
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        append_literal_text(out, part.value);
      } else {
        out += "(?:" + literal(part.value) + ")" + modifier;
      }
      continue;
    }
    const auto append_value = [&]() -> Result<void> {
      switch (part.type) {
        case PartType::kSegmentWildcard:
          out += segment_wildcard_pcre2(options);
          return {};
        case PartType::kFullWildcard:
          out += kPcre2NonLineTerminator;
          out += '*';
          return {};
        default:
          return translator.translate(part.value, out);
      }
    };
    const bool repeated = part.modifier == PartModifier::kZeroOrMore ||
                          part.modifier == PartModifier::kOneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::kOptional) {
        // "(<value>)?". ECMAScript fails an optional iteration that matches nothing, so
        // the group is then undefined rather than ""; the callout does that check.
        out += "(?:(";
        group_numbers.push_back(translator.open_capture());
        if (auto r = append_value(); !r) return r.error();
        out += ")";
        out += kRejectEmptyGroupCallout;
        out += ")?";
        continue;
      }
      // "(<value>)", or "((?:<value>)<modifier>)" when it repeats.
      out += repeated ? "((?:" : "(";
      group_numbers.push_back(translator.open_capture());
      if (auto r = append_value(); !r) return r.error();
      out += repeated ? ")" + modifier + ")" : ")";
      continue;
    }
    const std::string prefix = literal(part.prefix);
    const std::string suffix = literal(part.suffix);
    if (!repeated) {
      // "(?:<prefix>(<value>)<suffix>)<modifier>"
      out += "(?:" + prefix + "(";
      group_numbers.push_back(translator.open_capture());
      if (auto r = append_value(); !r) return r.error();
      out += ")" + suffix + ")" + modifier;
      continue;
    }
    // "(?:<prefix>((?:<value>)(?:<suffix><prefix>(?:<value>))*)<suffix>)?": the prefix
    // and suffix separate repetitions but do not surround the whole.
    out += "(?:" + prefix + "((?:";
    group_numbers.push_back(translator.open_capture());
    if (auto r = append_value(); !r) return r.error();
    out += ")(?:" + suffix + prefix + "(?:";
    if (auto r = append_value(); !r) return r.error();
    out += "))*)" + suffix + ")";
    if (part.modifier == PartModifier::kZeroOrMore) out += '?';
  }
  out += "\\z";
  if (auto r = translator.finish(); !r) return r.error();
  return out;
}

Result<UrlPattern::Component> compile_component(std::string_view input,
                                                EncodingCallback encoding_callback,
                                                const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encoding_callback);
  if (!parts) return parts.error();
  UrlPattern::Component component;
  auto expression = generate_regular_expression(parts.value(), options,
                                                component.group_numbers);
  if (!expression) return expression.error();
  auto regex = Regex::compile(expression.value(), options.ignore_case);
  if (!regex) return regex.error();
  component.regex = std::move(regex.value());
  component.pattern_string = generate_pattern_string(parts.value(), options);
  for (const Part& part : parts.value()) {
    if (part.type == PartType::kFixedText) continue;
    component.group_names.push_back(part.name);
    if (part.type == PartType::kRegexp) component.has_regexp_groups = true;
  }
  return component;
}

bool protocol_component_matches_special_scheme(const UrlPattern::Component& component) {
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (component.regex.test(scheme)) return true;
  }
  return false;
}

}  // namespace velomir::url::pattern
