// The page texts of the heavy-app benchmark: the script injected into Speedometer's
// index page, and the animation page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velomir::bench {

// A classic script for the top of Speedometer's <head>: it puts `query` into the
// address before Speedometer's modules read their parameters, posts {"kind":"ready"}
// to /bench/report once the page is loaded, waits at GET /bench/go, starts the run,
// and posts {"kind":"done","score":S,"suites":{name: ms}} (or {"kind":"done","error":E}).
std::string speedometer_injection(const std::string& query);

// Speedometer's index page with the injection after its <head> tag.
std::string inject_into_index(const std::string& index_html, const std::string& query);

// The animation page. After GET /bench/go it moves a 100 px box by requestAnimationFrame
// (the box's colour steps through kBoxColours each frame), then changes the whole page
// each frame (background through kPageColours, and every one of its text cells). Each
// phase runs 1 s before it is measured for `measure_ms`; at the start of the measured
// part the page posts {"kind":"mark","phase":P}, at its end {"kind":"frames","phase":P,
// "frames":N,"ms":T}: N requestAnimationFrame callbacks in T ms. Phases: "box", "page".
std::string animation_page(int measure_ms);

extern const std::vector<std::uint32_t> kBoxColours;
extern const std::vector<std::uint32_t> kPageColours;

// Top of the box's path in page pixels: a screen row through the page at this height
// shows the box in the first phase and the page's background in the second.
inline constexpr int kBoxTop = 120;

}  // namespace velomir::bench
