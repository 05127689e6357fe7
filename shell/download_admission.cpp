#include "shell/download_admission.hpp"

#include <iterator>
#include <optional>

#include "base/result.hpp"
#include "url/url.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell {

namespace {

// Where a download's bytes come from, by its address alone.
enum class Source {
  kNone,  // nothing a download may come from: a local file, built-in pages, any other scheme
  kWeb,   // http or https
  kBlob,  // a blob made by a document of a web origin
  kData,  // the address is the content
};

bool is_web_scheme(const std::string& scheme) { return url::is_http_or_https_scheme(scheme); }

Source source_of(const url::Url& address) {
  if (is_web_scheme(address.scheme)) return Source::kWeb;
  if (address.scheme == "data") return Source::kData;
  if (address.scheme == "blob") {
    // The origin of the document that made it; opaque for a blob of a local file, of a
    // sandboxed or data document, or of a malformed address.
    url::Origin origin = address.origin();
    return !origin.is_opaque() && is_web_scheme(origin.scheme()) ? Source::kBlob : Source::kNone;
  }
  return Source::kNone;
}

Source source_of(std::string_view text) {
  Result<url::Url> parsed = url::parse(text);
  return parsed ? source_of(*parsed) : Source::kNone;
}

std::optional<url::Origin> origin_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Result<url::Url> parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  return parsed->origin();
}

bool same_origin(const std::optional<url::Origin>& a, const std::optional<url::Origin>& b) {
  return a && b && a->same_origin(*b);
}

}  // namespace

bool DownloadAdmission::may_ever_download(std::string_view address) {
  return source_of(address) != Source::kNone;
}

void DownloadAdmission::remember_choice(std::string_view address, bool in_top_document) {
  if (!may_ever_download(address)) return;
  if (choices_.size() == kRememberedChoices) choices_.pop_front();
  choices_.push_back({std::string(address), in_top_document});
}

bool DownloadAdmission::take_choice(const std::string& address, Choice& taken) {
  for (auto it = choices_.rbegin(); it != choices_.rend(); ++it) {
    if (it->address == address) {
      taken = std::move(*it);
      choices_.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

bool DownloadAdmission::admit(const DownloadFacts& download) {
  Result<url::Url> address = url::parse(download.address);
  if (!address) return false;
  const Source source = source_of(*address);
  if (source == Source::kNone) return false;
  // A web download may be redirected on the web; nothing leads from it anywhere else,
  // and a blob or data address is answered by itself.
  if (!download.answered.empty() && source_of(download.answered) != source) return false;

  const std::optional<url::Origin> page = origin_of(download.page);
  Choice choice;
  if (take_choice(download.address, choice)) {
    // The top document makes blobs of its own origin only; one of another origin there
    // is someone else's. A frame's choice is of the frame's own document, whose origin
    // the engine doesn't give.
    if (source == Source::kBlob && choice.in_top_document) {
      return same_origin(page, address->origin());
    }
    return true;
  }
  // Without the user's choice, only the top page's own doing counts: it passed the
  // window's navigation check.
  switch (source) {
    case Source::kWeb:
      return same_origin(page, origin_of(download.referrer));
    case Source::kBlob:
      return same_origin(page, address->origin());
    case Source::kData:
    case Source::kNone:
      return false;
  }
  return false;
}

}  // namespace velomir::shell
