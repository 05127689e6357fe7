#include "bench/heavy_app_pages.hpp"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace velomir::bench {

namespace {

std::string css_colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
  return text;
}

std::string js_colours(const std::vector<std::uint32_t>& colours) {
  nlohmann::json list = nlohmann::json::array();
  for (std::uint32_t colour : colours) list.push_back(css_colour(colour));
  return list.dump();
}

}  // namespace

// Seven colours each, far from each other, from black, white and the text's grey, so
// that a grabbed pixel names its frame's colour without doubt.
const std::vector<std::uint32_t> kBoxColours{0xd01c1c, 0x1cb01c, 0x1c1cd0, 0xc8a000, 0x00a0b0, 0xa000a0, 0x703010};
const std::vector<std::uint32_t> kPageColours{0xf08a8a, 0x8ae08a, 0x9a9af0, 0xf0e070, 0x80e0f0, 0xf090f0, 0xe0b080};

std::string speedometer_injection(const std::string& query) {
  return R"JS(<script>
(() => {
  const wanted = )JS" + nlohmann::json(query).dump() + R"JS(;
  if (location.search !== wanted) history.replaceState(null, "", location.pathname + wanted);
  const post = (body) => fetch("/bench/report", { method: "POST", body: JSON.stringify(body) });
  addEventListener("DOMContentLoaded", () => {
    const client = globalThis.benchmarkClient;
    if (!client) { post({ kind: "done", error: "no benchmarkClient" }); return; }
    const finish = client.didFinishLastIteration.bind(client);
    client.didFinishLastIteration = (metrics) => {
      finish(metrics);
      const suites = {};
      for (const metric of Object.values(metrics)) {
        if (!metric.name.includes("/") && metric.children && metric.children.length) suites[metric.name] = metric.mean;
      }
      post({ kind: "done", score: metrics.Score.mean, suites });
    };
    const fail = client.handleError.bind(client);
    client.handleError = (error) => {
      post({ kind: "done", error: String((error && error.message) || error) });
      return fail(error);
    };
    post({ kind: "ready" }).then(() => fetch("/bench/go")).then(() => client.start());
  });
})();
</script>
)JS";
}

std::string inject_into_index(const std::string& index_html, const std::string& query) {
  std::string page = index_html;
  std::size_t head = page.find("<head>");
  std::size_t at = head == std::string::npos ? 0 : head + 6;
  page.insert(at, "\n" + speedometer_injection(query));
  return page;
}

std::string animation_page(int measure_ms) {
  return R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Animation</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #fff; font: 13px sans-serif; color: #000 }
#box { position: absolute; left: 0; top: )HTML" + std::to_string(kBoxTop) + R"HTML(px; width: 100px; height: 100px }
#page { position: absolute; inset: 0; display: none; grid-template-columns: repeat(12, 1fr); align-content: start }
#page span { padding: 2px; height: 14px; overflow: hidden }
</style></head>
<body><div id="box"></div><div id="page"></div>
<script>
const BOX = )HTML" + js_colours(kBoxColours) + R"HTML(;
const PAGE = )HTML" + js_colours(kPageColours) + R"HTML(;
const MEASURE_MS = )HTML" + std::to_string(measure_ms) + R"HTML(;
const post = (body) => fetch("/bench/report", { method: "POST", body: JSON.stringify(body) });
const box = document.getElementById("box");
const page = document.getElementById("page");
const cells = [];
for (let i = 0; i < 480; i++) cells.push(page.appendChild(document.createElement("span")));

// Runs draw(frame) in every animation frame: 1 s unmeasured, then MEASURE_MS counted.
function phase(name, draw) {
  return new Promise((resolve) => {
    let frame = 0, first = 0, start = 0, counted = 0;
    function step(now) {
      draw(frame++);
      if (!first) first = now;
      if (!start && now - first >= 1000) {
        start = now;
        post({ kind: "mark", phase: name });
      } else if (start) {
        counted++;
        if (now - start >= MEASURE_MS) {
          resolve(post({ kind: "frames", phase: name, frames: counted, ms: now - start }));
          return;
        }
      }
      requestAnimationFrame(step);
    }
    requestAnimationFrame(step);
  });
}

function moveBox(frame) {
  box.style.background = BOX[frame % BOX.length];
  box.style.transform = "translateX(" + ((frame * 7) % 600) + "px)";
}
function changePage(frame) {
  page.style.background = PAGE[frame % PAGE.length];
  for (let i = 0; i < cells.length; i++) cells[i].textContent = ((frame + i) * 2654435761 % 100000).toString(36);
}

post({ kind: "ready" })
  .then(() => fetch("/bench/go"))
  .then(() => phase("box", moveBox))
  .then(() => { box.style.display = "none"; page.style.display = "grid"; return phase("page", changePage); });
</script></body></html>
)HTML";
}

}  // namespace velomir::bench
