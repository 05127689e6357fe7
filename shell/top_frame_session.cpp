#include "shell/top_frame_session.hpp"

#include <charconv>

namespace velomir::shell::top_frame {

namespace {

// Compares every byte whatever the first difference, so how long a wrong guess took
// says nothing about how much of it was right.
bool same_secret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  }
  return difference == 0;
}

}  // namespace

std::optional<Question> parse_question(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  Question question;
  const char* first = line.data();
  const char* last = line.data() + space;
  auto [end, error] = std::from_chars(first, last, question.page_id);
  if (error != std::errc() || end != last) return std::nullopt;
  std::string_view address = line.substr(space + 1);
  if (address.empty()) return std::nullopt;
  question.address = std::string(address);
  return question;
}

Session::Session(std::string secret) : secret_(std::move(secret)) {}

bool Session::feed(std::string_view bytes, std::vector<std::optional<Question>>& asked) {
  while (!bytes.empty()) {
    const std::size_t bound = admitted_ ? kMaxQuestionLength : secret_.size();
    const std::size_t newline = bytes.find('\n');
    const std::string_view part = bytes.substr(0, newline);
    if (line_.size() + part.size() > bound) return false;
    line_.append(part);
    if (newline == std::string_view::npos) return true;
    bytes.remove_prefix(newline + 1);
    if (!admitted_) {
      // An empty secret admits nobody: a channel set up without one is closed to all.
      if (secret_.empty() || !same_secret(line_, secret_)) return false;
      admitted_ = true;
    } else {
      asked.push_back(parse_question(line_));
    }
    line_.clear();
  }
  return true;
}

}  // namespace velomir::shell::top_frame
