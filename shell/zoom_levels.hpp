// Page zoom remembered per origin, as browsers do: the level the user last chose for a
// site's pages, kept in a small text file between runs. Reading the file trusts
// nothing: a damaged one counts as none, so every page shows at 100 %.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "url/url.hpp"

namespace velomir::shell {

class ZoomLevels {
 public:
  // The most origins kept; choosing a level for one more forgets the one whose level
  // was chosen longest ago.
  static constexpr std::size_t kMaxOrigins = 500;

  // The level remembered for `origin`; 1.0 (100 %) when there is none.
  double level_for(const url::Origin& origin) const;
  // Remembers `level` for `origin`; 100 % forgets it. Opaque origins have no identity
  // to remember anything by. False when nothing changed.
  bool remember(const url::Origin& origin, double level);
  std::size_t size() const { return levels_.size(); }

  // The file's text: a header line, then one "<origin> <level>" line per origin, the
  // level chosen longest ago first.
  std::string serialize() const;

 private:
  friend Result<ZoomLevels> parse_zoom_levels(std::string_view text);
  std::vector<std::pair<std::string, double>> levels_;  // serialized origin, level
};

// The levels a file's text holds; an error when the text is not exactly what
// serialize() writes (then nothing of it is used).
Result<ZoomLevels> parse_zoom_levels(std::string_view text);

}  // namespace velomir::shell
