#include "shell/shell.hpp"

namespace velomir::shell {

namespace {
constexpr std::string_view kDroppedAnswer = "the command ended without an answer";
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (sink_) send(false, Json(std::string(kDroppedAnswer)));
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) send(false, Json(std::string(kDroppedAnswer)));
}

void Responder::resolve(Json value) { send(true, std::move(value)); }
void Responder::reject(Json value) { send(false, std::move(value)); }

void Responder::send(bool ok, Json value) {
  if (!sink_) return;  // already answered: a call gets exactly one answer
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(ok, std::move(value));
}

}  // namespace velomir::shell
