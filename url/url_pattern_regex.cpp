#include "url/url_pattern_regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "url/url_pattern_text.hpp"

namespace velomir::url::pattern {
namespace {

// A URL component is at most a few kilobytes; these bounds allow any sensible pattern and
// turn catastrophic backtracking into a quick "no match" instead of a hang.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr uint32_t kHeapLimitKib = 16 * 1024;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

int on_callout(pcre2_callout_block* block, void*) {
  if (block->callout_number != 1) return 0;
  const uint32_t group = block->capture_last;
  if (group == 0 || group >= block->capture_top) return 0;
  const PCRE2_SIZE start = block->offset_vector[2 * group];
  const PCRE2_SIZE end = block->offset_vector[2 * group + 1];
  return start == end ? 1 : 0;  // positive: fail here and backtrack
}

}  // namespace

struct Regex::Program {
  pcre2_code* code = nullptr;
  pcre2_match_context* match_context = nullptr;

  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    pcre2_match_context_free(match_context);
    pcre2_code_free(code);
  }

  // Runs the match; the JIT's fixed stack may be too small for a deep pattern, and the
  // interpreter is the fallback then.
  int match(std::string_view subject, pcre2_match_data* data) const {
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    int rc = pcre2_match(code, bytes, subject.size(), 0, 0, data, match_context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      rc = pcre2_match(code, bytes, subject.size(), 0, PCRE2_NO_JIT, data, match_context);
    }
    return rc;
  }
};

Result<Regex> Regex::compile(const std::string& pcre2_pattern, bool ignore_case) {
  // No PCRE2_UCP: ECMAScript's \d, \w and \b are ASCII-only, as PCRE2's are without it,
  // while case folding under PCRE2_UTF still covers all of Unicode. Subjects come from
  // callers and may hold ill-formed UTF-8; PCRE2_MATCH_INVALID_UTF keeps that safe.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                     PCRE2_NEVER_BACKSLASH_C;
  if (ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  auto program = std::make_shared<Program>();
  program->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre2_pattern.data()),
                                pcre2_pattern.size(), options, &error_code, &error_offset,
                                nullptr);
  if (program->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return pattern_error("invalid regular expression: " +
                         std::string(reinterpret_cast<const char*>(message)));
  }
  // Without the JIT the interpreter runs; a failure here costs speed only.
  pcre2_jit_compile(program->code, PCRE2_JIT_COMPLETE);
  program->match_context = pcre2_match_context_create(nullptr);
  if (program->match_context == nullptr) return pattern_error("out of memory");
  pcre2_set_match_limit(program->match_context, kMatchLimit);
  pcre2_set_depth_limit(program->match_context, kDepthLimit);
  pcre2_set_heap_limit(program->match_context, kHeapLimitKib);
  pcre2_set_callout(program->match_context, on_callout, nullptr);
  Regex regex;
  regex.program_ = std::move(program);
  return regex;
}

bool Regex::test(std::string_view subject) const {
  if (!program_) return false;
  MatchData data(pcre2_match_data_create(1, nullptr));
  if (!data) return false;
  return program_->match(subject, data.get()) >= 0;
}

std::optional<std::vector<std::optional<std::string>>> Regex::exec(
    std::string_view subject) const {
  if (!program_) return std::nullopt;
  MatchData data(pcre2_match_data_create_from_pattern(program_->code, nullptr));
  if (!data) return std::nullopt;
  if (program_->match(subject, data.get()) < 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  const uint32_t pairs = pcre2_get_ovector_count(data.get());
  std::vector<std::optional<std::string>> captures(pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    const PCRE2_SIZE start = ovector[2 * i];
    const PCRE2_SIZE end = ovector[2 * i + 1];
    if (start == PCRE2_UNSET || end < start || end > subject.size()) continue;
    captures[i] = std::string(subject.substr(start, end - start));
  }
  return captures;
}

}  // namespace velomir::url::pattern
