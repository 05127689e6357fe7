#include "app/connection_attempts.hpp"

#include <utility>

namespace velomir::app {

void ConnectionAttempts::join_or_run(const Attempt& attempt, Answer answer) {
  {
    std::unique_lock lock(mutex_);
    if (running_) {
      joined_.push_back(std::move(answer));
      return;
    }
    if (kept_) {
      Result<void> result = std::move(*kept_);
      kept_.reset();
      lock.unlock();
      answer(result);
      return;
    }
    running_ = true;
  }
  std::vector<Answer> answers;
  answers.push_back(std::move(answer));
  run(attempt, std::move(answers), false);
}

void ConnectionAttempts::start(const Attempt& attempt) {
  {
    std::lock_guard lock(mutex_);
    if (running_) return;
    kept_.reset();
    running_ = true;
  }
  run(attempt, {}, true);
}

void ConnectionAttempts::run_unless_running(const Attempt& attempt) {
  {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
  }
  run(attempt, {}, false);
}

void ConnectionAttempts::page_shown() {
  std::lock_guard lock(mutex_);
  if (kept_ && kept_->ok()) kept_.reset();
}

std::size_t ConnectionAttempts::joined() const {
  std::lock_guard lock(mutex_);
  return joined_.size();
}

void ConnectionAttempts::run(const Attempt& attempt, std::vector<Answer> answers,
                             bool keep_unanswered) {
  // Ends the attempt: whoever joined is answered too, and the next call may run again.
  auto finish = [&](const Result<void>& result, bool keep) {
    {
      std::lock_guard lock(mutex_);
      running_ = false;
      for (Answer& joined : joined_) answers.push_back(std::move(joined));
      joined_.clear();
      // A success is worth keeping whoever made the attempt: the window is on its way
      // to the web app, and a start page still to call must not send it elsewhere.
      if (answers.empty() && (keep || result.ok())) kept_ = result;
    }
    for (const Answer& answer : answers) answer(result);
  };
  Result<void> result;
  try {
    result = attempt();
  } catch (...) {
    // A fault in the attempt still answers its callers; the worker pool reports it.
    finish(fail(ErrorCode::kInternal, "internal error"), false);
    throw;
  }
  finish(result, keep_unanswered);
}

}  // namespace velomir::app
