// Top documents that come without a request the guard could judge first (a blob page, a
// data: address): the web app's own blob page shows at the top and runs once; a data:
// address no page can show leaves the web app as it was when the web app goes there
// (one that decodes is still a download), and running when a frame of another site
// sends the top there.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/e2e/navigation_fixture.hpp"

namespace velomir::e2e {
namespace {

class TopDocuments : public Navigation {
 protected:
  // The user's Downloads folder, named in user-dirs.dirs before the app starts.
  std::string downloads_folder() {
    const std::string folder = desktop.home() + "/Downloads";
    mkdir(folder.c_str(), 0755);
    std::ofstream(desktop.environment().at("XDG_CONFIG_HOME") + "/user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    return folder;
  }
};

// The texts of the files in `folder`.
std::vector<std::string> texts_in(const std::string& folder) {
  std::vector<std::string> texts;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ostringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    texts.push_back(text.str());
  }
  return texts;
}

TEST_F(TopDocuments, TheWebAppsOwnBlobPageShowsAtTheTopAndRunsOnce) {
  // After a real click the web app puts a page of its own, made as a blob, at the top.
  // That page reports once as it starts, then a beat of its own every 200 ms.
  serve_web_app(server, R"(<a id="go" style="display:block;height:50px;width:600px" href="#">go</a>
<script>
const own = new Blob(['<h1>Verslag</h1><script>const to = "' + location.origin + '/report";' +
                      'fetch(to, {method: "POST", body: JSON.stringify({ own: "started" })});' +
                      'let n = 0; setInterval(() => fetch(to, {method: "POST", body: JSON.stringify({ beat: ++n })}), 200)' +
                      '<\/script>'], { type: 'text/html' });
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  location.href = URL.createObjectURL(own);
});
</script>)" + std::string(kAlive));
  launch();
  click(100, 25);
  ASSERT_TRUE(eventually([&] { return count_reports(server, "beat", 3) >= 1; }, 30s)) << what_happened(*app, server);
  // It stays: it started once, and the web app's page wasn't loaded again in its place.
  EXPECT_EQ(count_reports(server, "own", "started"), 1u);
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
  EXPECT_TRUE(eventually([&] { return count_reports(server, "beat", 6) >= 1; }, 30s));
  EXPECT_EQ(count_reports(server, "own", "started"), 1u);
}

TEST_F(TopDocuments, TheWebAppsOwnWayToADataAddressNoPageCanShowLeavesItAsItWas) {
  // A clicked link of the web app, then its own script after a click, to a data: address
  // that can't be decoded. The page is never loaded again: it stays as it was.
  serve_web_app(server, R"(<a style="display:block;height:50px;width:600px" href="data:application/x-velomir-nothing;base64,@@">link</a>
<a id="script" style="display:block;height:50px;width:600px" href="#">script</a>
<script>
document.getElementById('script').addEventListener('click', (event) => {
  event.preventDefault();
  report({ script: 'tried' }).then(() => { location.href = 'data:application/x-velomir-nothing;base64,@@'; });
});
</script>)" + std::string(kControlLink) + kAlive);
  launch();
  click(100, 25);
  EXPECT_TRUE(keeps_running()) << what_happened(*app, server);
  click(100, 75);
  ASSERT_TRUE(eventually([&] { return count_reports(server, "script", "tried") >= 1; }, 30s));
  EXPECT_TRUE(keeps_running()) << what_happened(*app, server);
  EXPECT_EQ(handed_off_until_control(100, 125, kControl), std::vector<std::string>{kControl});
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u) << what_happened(*app, server);
}

TEST_F(TopDocuments, AClickedDataLinkThatDecodesStillDownloads) {
  // A link to a data: address of a type no page shows, without a download attribute.
  const std::string folder = downloads_folder();
  serve_web_app(server, R"(<a style="display:block;height:50px;width:600px" href="data:application/octet-stream;base64,dWl0IGVlbiBkYXRhLWFkcmVz">data</a>
<script>pageOnScreen.then(() => report({ page: 'loaded' }));</script>)" +
                            std::string(kAlive));
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(server, "page", "loaded") >= 1; }, 30s));
  // One click, once the page is on the screen (a click before that goes to the page the
  // window showed before, and is lost): its one download is saved.
  click(100, 25);
  EXPECT_TRUE(eventually([&] {
    const std::vector<std::string> texts = texts_in(folder);
    return texts.size() == 1 && texts.front() == "uit een data-adres";
  }, 30s));
  EXPECT_TRUE(keeps_running());
  EXPECT_EQ(requests_to(server, "/app/").size(), 1u);
}

TEST_F(TopDocuments, AFramesDataAddressNoPageCanShowLeavesTheWebAppRunning) {
  // After a real click inside it, the frame of another site sends the top to a data:
  // address that can't be decoded.
  serve_page(other, "/frame", R"(<a id="go" style="display:block;height:50px;width:600px" href="#">go</a>
<script>
document.getElementById('go').addEventListener('click', (event) => {
  event.preventDefault();
  top.location = 'data:application/x-velomir-nothing;base64,@@';
  report({ frame: 'tried' });
});
report({ frame: 'ready' });
</script>)");
  other.start();
  serve_web_app(server, R"(<style>iframe{display:block;border:0;width:600px;height:300px}</style>
<iframe src=")" + other.origin() + R"(/frame"></iframe>)" + kControlLink + kAlive);
  launch();
  ASSERT_TRUE(eventually([&] { return count_reports(other, "frame", "ready") >= 1; }, 30s));
  // Each click tries again, so one that arrives before the frame takes clicks costs
  // nothing.
  ASSERT_TRUE(eventually([&] {
    click(100, 25);
    return count_reports(other, "frame", "tried") >= 1;
  }, 30s, 2s));
  EXPECT_TRUE(keeps_running()) << what_happened(*app, server);
  EXPECT_EQ(handed_off_until_control(100, 325, kControl), std::vector<std::string>{kControl});
}

}  // namespace
}  // namespace velomir::e2e
