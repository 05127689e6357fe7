// When a page's dialog (alert, confirm, prompt) may show in a window, and whose it is.
// The engine doesn't say which frame asked for a dialog, so the page's own process
// announces each call (who, which kind) just before it asks the engine, and says when
// the call is over. A dialog nobody announced is answered at once, as cancelled: the
// shell never shows a dialog it can't name the asker of.
//
// Dialogs never stack: while one is shown, another is answered at once. And a page
// can't keep its window from closing with them: once the window's close is asked for,
// every dialog is answered at once until the user presses in the page again (a close
// the user called off).
#pragma once

#include <cstdint>
#include <optional>

#include "shell/page_asker.hpp"

namespace velomir::shell {

enum class PageDialogKind { kAlert, kConfirm, kPrompt };

class PageDialogTurns {
 public:
  // The page's process is about to ask the engine for a dialog of `kind` for `asker`.
  void announced(PageDialogKind kind, PageAsker asker);
  // That call is over, shown or not (the engine refuses some itself): an announcement
  // no dialog took is void.
  void returned() { announced_.reset(); }

  // The engine asks for a dialog of `kind`; `presses` counts the user's presses in the
  // window's page so far. Who asked, when it may show now; nullopt when it is to be
  // answered at once, as cancelled.
  std::optional<PageAsker> arrived(PageDialogKind kind, std::uint64_t presses);
  // The shown dialog was answered, or went with its window.
  void answered() { shown_ = false; }
  bool showing() const { return shown_; }

  // The window's close was asked for, after `presses` presses in its page.
  void close_requested(std::uint64_t presses) { closing_after_ = presses; }

 private:
  struct Announcement {
    PageDialogKind kind;
    PageAsker asker;
  };
  std::optional<Announcement> announced_;
  bool shown_ = false;
  std::optional<std::uint64_t> closing_after_;
};

}  // namespace velomir::shell
