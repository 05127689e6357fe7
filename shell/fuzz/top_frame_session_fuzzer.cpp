// Feeds arbitrary bytes to the top-frame channel's session, as a peer of the UI
// process's socket would send them: the first byte picks how the rest is cut into
// reads, the rest is what the peer sent. Checks what the session promises: the same
// questions and verdict however the bytes are cut, nobody admitted without the secret
// as the first line, and no question past its bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/top_frame_session.hpp"

namespace {

using namespace velomir::shell::top_frame;

constexpr std::string_view kSecret = "0123456789abcdef";

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Outcome {
  bool kept = true;
  bool admitted = false;
  std::vector<std::optional<Question>> asked;
};

Outcome feed_in_reads(std::string_view bytes, std::size_t read_size) {
  Session session{std::string(kSecret)};
  Outcome outcome;
  while (!bytes.empty() && outcome.kept) {
    const std::size_t n = std::min(read_size, bytes.size());
    outcome.kept = session.feed(bytes.substr(0, n), outcome.asked);
    bytes.remove_prefix(n);
  }
  outcome.admitted = session.admitted();
  return outcome;
}

bool same(const std::optional<Question>& a, const std::optional<Question>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->page_id == b->page_id && a->address == b->address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t read_size = 1 + data[0] % 64;
  const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);

  const Outcome whole = feed_in_reads(sent, sent.size() + 1);
  const Outcome cut = feed_in_reads(sent, read_size);
  require(whole.kept == cut.kept && whole.admitted == cut.admitted);
  require(whole.asked.size() == cut.asked.size());
  for (std::size_t i = 0; i < whole.asked.size(); ++i) require(same(whole.asked[i], cut.asked[i]));

  const std::string first_line = std::string(kSecret) + "\n";
  if (whole.admitted) require(sent.substr(0, first_line.size()) == first_line);
  if (!whole.admitted) require(whole.asked.empty());
  for (const auto& question : whole.asked) {
    if (question) require(!question->address.empty() && question->address.size() < kMaxQuestionLength);
  }
  // Every line after the secret is one answer: none is lost or made up.
  if (whole.kept && whole.admitted) {
    const std::string_view after = sent.substr(first_line.size());
    require(whole.asked.size() == static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')));
  }
  return 0;
}
