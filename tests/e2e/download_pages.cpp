#include "tests/e2e/download_pages.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace velomir::e2e {

const char* const kDownloadPageScript = R"JS(
const start = (href, name, target) => {
  const link = document.createElement('a');
  link.href = href;
  if (name !== undefined && name !== null) link.download = name;
  if (target) link.target = target;
  document.body.appendChild(link);
  link.click();
  link.remove();
  return true;
};
const sink = document.createElement('iframe');
sink.name = 'sink';
sink.hidden = true;
document.documentElement.appendChild(sink);
const pad = (onclick) => {
  const area = document.createElement('div');
  area.style = 'position:fixed;left:0;top:0;width:400px;height:300px;background:#ddd';
  area.onclick = () => { area.remove(); onclick(); };
  document.body.appendChild(area);
  return true;
};
velomirTest.actions.link = (step) => start(step.href, step.name);
velomirTest.actions.inframe = (step) => start(step.href, step.name, 'sink');
velomirTest.actions.blob = (step) => start(URL.createObjectURL(new Blob([step.text])), step.name);
velomirTest.actions.place = (step) => {
  const link = document.createElement('a');
  link.href = step.href;
  if (step.name !== undefined) link.download = step.name;
  if (step.target) link.target = step.target;
  link.style = 'position:fixed;left:0;top:0;width:400px;height:300px;background:#ddd';
  link.onclick = () => setTimeout(() => link.remove(), 0);
  document.body.appendChild(link);
  return true;
};
velomirTest.actions.opener = (step) => pad(() => window.open(step.href));
velomirTest.actions.go = (step) => { location.href = step.href; return true; };
// (The engines let some of such a stream of link clicks go without a request.)
velomirTest.actions.burst = (step) => {
  const run = () => {
    let n = 0;
    const timer = setInterval(() => {
      start('/files/burst?n=' + n, '', step.into);
      if (++n < step.count) return;
      clearInterval(timer);
      velomirTest.post({ event: 'burst done' });
    }, 50);
  };
  if (step.on_click) return pad(run);
  run();
  return true;
};
velomirTest.actions.frame = (step) => new Promise((resolve) => {
  const frame = document.createElement('iframe');
  frame.src = step.src;
  frame.style = 'position:fixed;left:0;top:0;width:400px;height:300px;border:0';
  frame.onload = () => resolve(true);
  document.body.appendChild(frame);
});
)JS";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

void attachment(httplib::Response& response, const std::string& name, const std::string& body,
                const std::string& type) {
  response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  response.set_content(body, type.c_str());
}

void broken_download_route(httplib::Server& http) {
  http.Get("/files/afgebroken", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"afgebroken.bin\"");
    response.set_content_provider(kDropLength, "application/octet-stream",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= kDropLength / 2) return false;
                                    static const std::string block(64 * 1024, 'x');
                                    return sink.write(block.data(), block.size());
                                  });
  });
}

}  // namespace velomir::e2e
