#include "shell/page_dialog_turns.hpp"

#include <utility>

namespace velomir::shell {

void PageDialogTurns::announced(PageDialogKind kind, PageAsker asker) {
  announced_ = Announcement{kind, std::move(asker)};
}

std::optional<PageAsker> PageDialogTurns::arrived(PageDialogKind kind, std::uint64_t presses) {
  // Each announcement is good for one dialog, the next one, of its kind.
  std::optional<Announcement> announcement = std::exchange(announced_, std::nullopt);
  if (!announcement || announcement->kind != kind || shown_) return std::nullopt;
  if (closing_after_) {
    if (*closing_after_ == presses) return std::nullopt;
    closing_after_.reset();  // the user stayed, and went on in the page
  }
  shown_ = true;
  return std::move(announcement->asker);
}

}  // namespace velomir::shell
