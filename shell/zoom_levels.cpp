/*
 * Remembers a zoom level for each origin in a list ordered by last change, and turns the list into
 * text and back. Levels are clamped, rounded and never stored when they equal the default 1.0, so
 * an origin missing from the list simply has the default. parse_zoom_levels holds a file to these
 * same rules and rejects it whole at the first line that breaks one.
 */
#include "shell/zoom_levels.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "shell/zoom_ladder.hpp"

namespace velomir::shell {

namespace {

constexpr std::string_view kHeader = "velomir-zoom-levels 1";

// Levels are kept to the hundredth: what the engine hands back has gone through a
// float (0.67 comes back as 0.6700000166893005), and the ladder has no finer steps.
double rounded(double level) { return std::round(level * 100.0) / 100.0; }

bool is_default(double level) { return rounded(level) == 1.0; }

bool in_range(double level) {
  // The finiteness check matters for file text, as from_chars also reads "inf" and "nan".
  return std::isfinite(level) && level >= kSmallestZoomLevel && level <= kLargestZoomLevel;
}

// The serialized origin `text` stands for, when it is exactly one: a URL whose origin
// is a tuple and serializes back to the same text.
bool is_serialized_origin(std::string_view text) {
  Result<url::Url> parsed = url::parse(text);
  if (!parsed) return false;
  url::Origin origin = parsed->origin();
  return !origin.is_opaque() && origin.serialize() == text;
}

std::string level_text(double level) {
  char buffer[32];
  // Writes the shortest digits that read back as the same double, so a stored level passes the
  // rounding check in parse_zoom_levels.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, level);
  return error == std::errc() ? std::string(buffer, end) : "1";
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);  // no final newline: a file cut short
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

double ZoomLevels::level_for(const url::Origin& origin) const {
  // Opaque origins all serialize to "null" and would otherwise share one level.
  if (origin.is_opaque()) return 1.0;
  const std::string key = origin.serialize();
  for (const auto& [known, level] : levels_) {
    if (known == key) return level;
  }
  return 1.0;
}

// Returns true only when the list changed, a reset to the default included.
bool ZoomLevels::remember(const url::Origin& origin, double level) {
  if (origin.is_opaque() || !std::isfinite(level)) return false;
  level = rounded(std::clamp(level, kSmallestZoomLevel, kLargestZoomLevel));
  const std::string key = origin.serialize();
  auto found = std::find_if(levels_.begin(), levels_.end(),
                            [&](const auto& entry) { return entry.first == key; });
  if (found != levels_.end()) {
    if (found->second == level) return false;
    // Erased even when a new level follows: appending it again moves the origin to the back, as
    // the latest change.
    levels_.erase(found);
  } else if (is_default(level)) {
    return false;
  }
  if (is_default(level)) return true;
  // The front entry is the one changed longest ago. Looking a level up doesn't move it.
  if (levels_.size() >= kMaxOrigins) levels_.erase(levels_.begin());
  levels_.emplace_back(key, level);
  return true;
}

std::string ZoomLevels::serialize() const {
  std::string text(kHeader);
  text += '\n';
  for (const auto& [origin, level] : levels_) text += origin + " " + level_text(level) + "\n";
  return text;
}

Result<ZoomLevels> parse_zoom_levels(std::string_view text) {
  if (text.empty() || text.back() != '\n') return fail("the zoom file is cut short");
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty() || lines.front() != kHeader) return fail("not a zoom file");
  // The header line isn't counted as an origin.
  if (lines.size() - 1 > ZoomLevels::kMaxOrigins) return fail("the zoom file is too long");
  ZoomLevels levels;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return fail("a zoom line without a level");
    std::string_view origin = line.substr(0, space);
    std::string_view number = line.substr(space + 1);
    double level = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), level);
    // The number has to fill the rest of the line. 0.67 passes, 0.675 fails as finer than a
    // hundredth, and 1 fails because the default is never stored.
    if (error != std::errc() || end != number.data() + number.size() || !in_range(level) ||
        rounded(level) != level || is_default(level)) {
      return fail("a zoom level out of its range");
    }
    if (!is_serialized_origin(origin)) return fail("a zoom line without an origin");
    for (const auto& [known, unused] : levels.levels_) {
      if (known == origin) return fail("an origin twice in the zoom file");
    }
    levels.levels_.emplace_back(std::string(origin), level);
  }
  return levels;
}

}  // namespace velomir::shell
