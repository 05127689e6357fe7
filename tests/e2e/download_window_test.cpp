// A window the web app opens only for a download closes itself once the download
// starts, and the download shows in the window that opened it; a new window that shows
// a page stays. Opening windows still needs a press, one window per press.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void attachment(httplib::Response& response, const std::string& name, const std::string& body) {
  response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  response.set_content(body, "text/plain");
}

std::string block(const std::string& id, const std::string& attributes) {
  return "<a id=\"" + id + "\" style=\"display:block;height:100px\" " + attributes + ">" + id + "</a>";
}

constexpr const char* kPage = R"(<script>
document.getElementById('burst').addEventListener('click', (event) => {
  event.preventDefault();
  const opened = [];
  for (let n = 0; n < 5; ++n) opened.push(window.open('/files/named?n=' + n) !== null);
  report({ opened });
});
report({ unasked: window.open('/files/onbedoeld') !== null });
</script>)";

class DownloadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = desktop_.home() + "/Downloads";
    mkdir(folder_.c_str(), 0755);
    const std::string config = desktop_.environment().at("XDG_CONFIG_HOME");
    write_file(config + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    // "Openen" hands the file to the test handler, which logs it.
    const std::string data = desktop_.environment().at("XDG_DATA_HOME");
    write_file(data + "/applications/velomir-test-file-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=VeloMir test file handler\nExec=\"" +
                   fixture_script("handler/velomir-test-handler") + "\" %u\nNoDisplay=true\nMimeType=text/plain;\n");
    std::ofstream(config + "/mimeapps.list", std::ios::app) << "text/plain=velomir-test-file-handler.desktop\n";

    server_.http().Get("/files/verslag", [](const httplib::Request&, httplib::Response& response) {
      attachment(response, "verslag.txt", "Verslag van de wedstrijd\n");
    });
    server_.http().Get("/files/named", [](const httplib::Request& request, httplib::Response& response) {
      attachment(response, "burst-" + request.get_param_value("n") + ".txt", "stuk\n");
    });
    server_.http().Get("/files/onbedoeld", [](const httplib::Request&, httplib::Response& response) {
      attachment(response, "onbedoeld.txt", "nooit\n");
    });
    server_.http().Get("/app/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><title>pagina</title><script>"
                           "fetch('/report', {method: 'POST', body: JSON.stringify({ page: 'shown' })});</script>",
                           "text/html");
    });
    serve_web_app(server_, block("download", "href=\"/files/verslag\" target=\"_blank\"") +
                               block("page", "href=\"/app/page\" target=\"_blank\"") +
                               block("burst", "href=\"#\"") + kPage);
    app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
    ASSERT_TRUE(find_report(server_, "unasked", 60s)) << app_->stderr_text();
    main_ = desktop_.find_window("VeloMir", 10s).value_or("");
    ASSERT_FALSE(main_.empty());
  }

  // Raised first: this display has no window manager, and a new window covers main.
  void click(int y) {
    desktop_.xdotool({"windowraise", main_});
    desktop_.xdotool({"windowfocus", "--sync", main_});
    desktop_.xdotool({"mousemove", "--window", main_, "100", std::to_string(y), "click", "1"});
  }

  bool saved(const std::string& name, const std::string& bytes) const {
    return eventually([&] { return read_file(folder_ + "/" + name) == bytes; }, 60s);
  }

  // Windows the web app opened: their titles carry " — " and the host, or are a blank
  // page's address.
  std::vector<std::string> app_windows() const { return desktop_.windows("(.*\u2014.*|about:blank)"); }

  Desktop desktop_;
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string main_;
  std::string folder_;
};

TEST_F(DownloadWindow, AWindowOpenedOnlyForADownloadClosesAndTheDownloadShowsInItsOpener) {
  // Without a press the page opens nothing, and nothing is downloaded.
  EXPECT_EQ(find_report(server_, "unasked", 1s).value()["unasked"], false);

  click(50);
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n")) << what_happened(*app_, server_);
  EXPECT_TRUE(eventually([&] { return app_windows().empty(); }, 20s)) << "a blank window stayed behind";
  EXPECT_EQ(desktop_.windows("VeloMir"), std::vector<std::string>{main_});
  // Its row is in main's bar: "Openen" (Alt+O) there hands the file to the desktop.
  ASSERT_TRUE(eventually([&] {
    desktop_.xdotool({"windowfocus", "--sync", main_});
    desktop_.xdotool({"key", "--clearmodifiers", "alt+o"});
    return eventually([&] { return !desktop_.handled_urls().empty(); }, 3s);
  }, 30s, 0ms)) << what_happened(*app_, server_);
  EXPECT_EQ(desktop_.handled_urls().front(), folder_ + "/verslag.txt");

  // One click that opens five windows for downloads opens one, and one file comes.
  click(250);
  ASSERT_TRUE(saved("burst-0.txt", "stuk\n")) << what_happened(*app_, server_);
  EXPECT_EQ(find_report(server_, "opened", 10s).value()["opened"],
            nlohmann::json::parse("[true, false, false, false, false]"));
  EXPECT_TRUE(eventually([&] { return app_windows().empty(); }, 20s)) << "a blank window stayed behind";
  EXPECT_EQ(server_.count("/files/named"), 1u);
  EXPECT_EQ(server_.count("/files/onbedoeld"), 0u);
  EXPECT_TRUE(app_->running());
}

TEST_F(DownloadWindow, ANewWindowThatShowsAPageStays) {
  click(150);
  ASSERT_TRUE(find_report(server_, "page", 30s)) << what_happened(*app_, server_);
  std::optional<std::string> window = desktop_.find_window("\u2068pagina\u2069 \u2014 .*", 20s);
  ASSERT_TRUE(window) << what_happened(*app_, server_);
  // A download from main meanwhile leaves it open: only a window opened for nothing else
  // closes.
  click(50);
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n")) << what_happened(*app_, server_);
  EXPECT_TRUE(eventually([&] { return app_windows() == std::vector<std::string>{*window}; }, 20s));
  EXPECT_TRUE(app_->running());
}

}  // namespace
}  // namespace velomir::e2e
