// At most one connection attempt at a time. A `connect` call made while an attempt runs
// joins it and gets its answer, instead of probing the server a second time (the
// start page's own call joins the attempt the app started when its window opened; F5
// on the start page joins the attempt in flight).
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.hpp"

namespace velomir::app {

class ConnectionAttempts {
 public:
  using Attempt = std::function<Result<void>()>;
  using Answer = std::function<void(const Result<void>&)>;

  // Runs `attempt` on the calling thread (it blocks: call from a worker) and gives its
  // result to `answer` and to every call that joined meanwhile. While another attempt
  // runs, `answer` joins that one instead and this returns at once. An answer kept from
  // the app's own attempt (see start) is given to this call without a new attempt.
  void join_or_run(const Attempt& attempt, Answer answer);

  // The app's own attempt, made before any page asks. When it ends with no call
  // waiting, its answer is kept for the start page that is still to call: a failure
  // until a call takes it, a success (which already sent the window on) only until the
  // window shows another page, since a start page loaded after that must connect anew.
  void start(const Attempt& attempt);

  // An attempt that nobody waits on (for an address from outside): none while another
  // runs. Its success is kept for a call as the app's own attempt's is; its failure is
  // not, so a retry on the start page's failure state probes anew.
  void run_unless_running(const Attempt& attempt);

  // The window committed to showing a new page.
  void page_shown();

  // How many calls wait for the attempt in flight.
  std::size_t joined() const;

 private:
  // Runs attempt as the one in flight; answers everyone waiting when it ends.
  void run(const Attempt& attempt, std::vector<Answer> answers, bool keep_unanswered);

  mutable std::mutex mutex_;
  bool running_ = false;
  std::vector<Answer> joined_;
  std::optional<Result<void>> kept_;
};

}  // namespace velomir::app
