// Which downloads a window lets begin. A download comes only from the web (http or
// https), or from a blob or data address of a page's own document; any other address
// (a local file, the built-in pages, an unknown scheme) is never downloaded, whoever
// asks. Beyond that a download needs the user's own choice of its address in the
// window (a click or key press that led there, or the context menu's "Download Linked
// File", image, video or audio), or must be the window's own page's doing. How many may
// begin at once is the burst's matter (shell/download_burst.hpp), after this.
//
// What an engine tells of a download is little: the address it fetches, where its
// answer came from, the page at the window's top, and the request's Referer (which a
// page can leave out but never forge; blob and data requests carry none). It doesn't
// say which frame asked. So:
// - a web address is the page's own when its Referer is of the top page's origin;
// - a blob address carries the origin of the document that made it: it must be a web
//   origin, and the top page's own, unless the user chose it in a frame (whose origin
//   the engine doesn't give, and whose own blob it then is);
// - a data address tells nothing of who made it, so only the user's choice of it
//   counts.
// No engine here: the rule is tested without one.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velomir::shell {

// What the engine tells of one download when it is to be decided.
struct DownloadFacts {
  std::string address;   // the address it fetches (its request)
  std::string answered;  // where its answer came from, after redirects; empty when not known
  std::string page;      // the address of the document at the window's top
  std::string referrer;  // the request's Referer; empty when it has none
};

class DownloadAdmission {
 public:
  // The user's recent choices are kept, newest last. A choice leads to its download
  // within moments; older ones only matter if the page is slow, and a few are plenty.
  static constexpr std::size_t kRememberedChoices = 16;

  // Whether the address is of a kind that may ever be downloaded: http, https, blob of
  // a web origin, data. Anything else is refused at once, before it is saved anywhere.
  static bool may_ever_download(std::string_view address);

  // The user chose `address` in the window: a click or key press that led there, or the
  // context menu's download item on it. `in_top_document`: the press was one the
  // window's top-level document received (as opposed to a frame's, or unknown).
  // An address that may never be downloaded is not remembered.
  void remember_choice(std::string_view address, bool in_top_document);

  // Whether the download may begin. Uses up the user's choice that it counts on, so
  // one choice is worth one download.
  bool admit(const DownloadFacts& download);

 private:
  struct Choice {
    std::string address;
    bool in_top_document = false;
  };
  // The newest choice of `address`, taken out of the list; false when there is none.
  bool take_choice(const std::string& address, Choice& taken);

  std::deque<Choice> choices_;
};

}  // namespace velomir::shell
