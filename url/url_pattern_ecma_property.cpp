#include "url/url_pattern_ecma_property.hpp"

#include <utility>

namespace velomir::url::pattern {
namespace {

struct GeneralCategory {
  std::string_view short_name;
  std::string_view long_name;
  std::string_view alias;  // a third spelling, or ""
};

// ECMAScript's table of General_Category values; PCRE2 accepts only the short names.
constexpr GeneralCategory kGeneralCategories[] = {
    {"LC", "Cased_Letter", ""},        {"Pe", "Close_Punctuation", ""},
    {"Pc", "Connector_Punctuation", ""}, {"Cc", "Control", "cntrl"},
    {"Sc", "Currency_Symbol", ""},     {"Pd", "Dash_Punctuation", ""},
    {"Nd", "Decimal_Number", "digit"}, {"Me", "Enclosing_Mark", ""},
    {"Pf", "Final_Punctuation", ""},   {"Cf", "Format", ""},
    {"Pi", "Initial_Punctuation", ""}, {"L", "Letter", ""},
    {"Nl", "Letter_Number", ""},       {"Zl", "Line_Separator", ""},
    {"Ll", "Lowercase_Letter", ""},    {"M", "Mark", "Combining_Mark"},
    {"Sm", "Math_Symbol", ""},         {"Lm", "Modifier_Letter", ""},
    {"Sk", "Modifier_Symbol", ""},     {"Mn", "Nonspacing_Mark", ""},
    {"N", "Number", ""},               {"Ps", "Open_Punctuation", ""},
    {"C", "Other", ""},                {"Lo", "Other_Letter", ""},
    {"No", "Other_Number", ""},        {"Po", "Other_Punctuation", ""},
    {"So", "Other_Symbol", ""},        {"Zp", "Paragraph_Separator", ""},
    {"Co", "Private_Use", ""},         {"P", "Punctuation", "punct"},
    {"Z", "Separator", ""},            {"Zs", "Space_Separator", ""},
    {"Mc", "Spacing_Mark", ""},        {"Cs", "Surrogate", ""},
    {"S", "Symbol", ""},               {"Lt", "Titlecase_Letter", ""},
    {"Cn", "Unassigned", ""},          {"Lu", "Uppercase_Letter", ""},
};

// ECMAScript's binary properties (long name, short name). PCRE2 knows them by name.
constexpr std::pair<std::string_view, std::string_view> kBinaryProperties[] = {
    {"ASCII_Hex_Digit", "AHex"},
    {"Alphabetic", "Alpha"},
    {"Bidi_Control", "Bidi_C"},
    {"Bidi_Mirrored", "Bidi_M"},
    {"Case_Ignorable", "CI"},
    {"Cased", ""},
    {"Changes_When_Casefolded", "CWCF"},
    {"Changes_When_Casemapped", "CWCM"},
    {"Changes_When_Lowercased", "CWL"},
    {"Changes_When_NFKC_Casefolded", "CWKCF"},
    {"Changes_When_Titlecased", "CWT"},
    {"Changes_When_Uppercased", "CWU"},
    {"Dash", ""},
    {"Default_Ignorable_Code_Point", "DI"},
    {"Deprecated", "Dep"},
    {"Diacritic", "Dia"},
    {"Emoji", ""},
    {"Emoji_Component", "EComp"},
    {"Emoji_Modifier", "EMod"},
    {"Emoji_Modifier_Base", "EBase"},
    {"Emoji_Presentation", "EPres"},
    {"Extended_Pictographic", "ExtPict"},
    {"Extender", "Ext"},
    {"Grapheme_Base", "Gr_Base"},
    {"Grapheme_Extend", "Gr_Ext"},
    {"Hex_Digit", "Hex"},
    {"IDS_Binary_Operator", "IDSB"},
    {"IDS_Trinary_Operator", "IDST"},
    {"ID_Continue", "IDC"},
    {"ID_Start", "IDS"},
    {"Ideographic", "Ideo"},
    {"Join_Control", "Join_C"},
    {"Logical_Order_Exception", "LOE"},
    {"Lowercase", "Lower"},
    {"Math", ""},
    {"Noncharacter_Code_Point", "NChar"},
    {"Pattern_Syntax", "Pat_Syn"},
    {"Pattern_White_Space", "Pat_WS"},
    {"Quotation_Mark", "QMark"},
    {"Radical", ""},
    {"Regional_Indicator", "RI"},
    {"Sentence_Terminal", "STerm"},
    {"Soft_Dotted", "SD"},
    {"Terminal_Punctuation", "Term"},
    {"Unified_Ideograph", "UIdeo"},
    {"Uppercase", "Upper"},
    {"Variation_Selector", "VS"},
    {"White_Space", "space"},
    {"XID_Continue", "XIDC"},
    {"XID_Start", "XIDS"},
};

std::optional<std::string_view> general_category(std::string_view value) {
  for (const GeneralCategory& category : kGeneralCategories) {
    if (value == category.short_name || value == category.long_name ||
        (!category.alias.empty() && value == category.alias)) {
      return category.short_name;
    }
  }
  return std::nullopt;
}

bool is_binary_property(std::string_view name) {
  for (const auto& [long_name, short_name] : kBinaryProperties) {
    if (name == long_name || (!short_name.empty() && name == short_name)) return true;
  }
  return false;
}

bool is_property_value_text(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string escape(bool negated, std::string_view body) {
  return std::string(negated ? "\\P{" : "\\p{") + std::string(body) + "}";
}

}  // namespace

std::optional<std::string> pcre2_property_class_body(std::string_view expression,
                                                     bool negated) {
  const std::size_t equals = expression.find('=');
  if (equals != std::string_view::npos) {
    const std::string_view name = expression.substr(0, equals);
    const std::string_view value = expression.substr(equals + 1);
    if (!is_property_value_text(value)) return std::nullopt;
    if (name == "General_Category" || name == "gc") {
      const auto category = general_category(value);
      if (!category) return std::nullopt;
      return escape(negated, *category);
    }
    // PCRE2 checks the script name itself; an unknown one fails to compile.
    if (name == "Script" || name == "sc") return escape(negated, "sc:" + std::string(value));
    if (name == "Script_Extensions" || name == "scx") {
      return escape(negated, "scx:" + std::string(value));
    }
    return std::nullopt;
  }
  if (const auto category = general_category(expression)) return escape(negated, *category);
  // Three properties PCRE2 lacks or spells otherwise.
  if (expression == "ASCII") return negated ? "\\x{80}-\\x{10FFFF}" : "\\x{0}-\\x{7F}";
  if (expression == "Any") return negated ? "" : "\\x{0}-\\x{10FFFF}";
  if (expression == "Assigned") return negated ? "\\p{Cn}" : "\\P{Cn}";
  if (is_binary_property(expression)) return escape(negated, expression);
  return std::nullopt;
}

}  // namespace velomir::url::pattern
