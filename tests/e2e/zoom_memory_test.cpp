// Zoom follows the site across restarts: the level chosen for the web app's origin is
// kept in the app's state folder and given back to its pages in the next run; Ctrl+0
// forgets it, and a damaged file means 100 %.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/keys_fixture.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

class ZoomMemory : public KeysFixture {
 protected:
  Environment app_environment() const override { return {{"XDG_STATE_HOME", state_home()}}; }

  std::string state_home() const { return desktop_.home() + "/state"; }
  std::string zoom_file() const { return state_home() + "/com.fennivox.velomir/zoom-levels"; }

  std::string file_text() const {
    std::ifstream in(zoom_file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void write_file(const std::string& text) const {
    run({"mkdir", "-p", state_home() + "/com.fennivox.velomir"}, desktop_.environment());
    std::ofstream(zoom_file(), std::ios::binary | std::ios::trunc) << text;
  }

  // The page's width in CSS pixels, as the page says when asked ("z"): zoomed in, a
  // CSS pixel takes more screen pixels and the page gets narrower. (The engine's page
  // zoom leaves devicePixelRatio at 1.) Asked once the page takes keys, it holds the
  // zoom the document was given when it arrived.
  int zoom() {
    std::optional<json> report = press_and_wait("z", "zoom");
    EXPECT_TRUE(report) << all_reports();
    return report ? (*report)["width"].get<int>() : 0;
  }

  // Presses `keys` and waits until the page's width has changed from `from`.
  int zoom_with(const std::string& keys, int from) {
    const std::size_t before = report_count();
    press(keys);
    int now = from;
    EXPECT_TRUE(eventually([&] {
      for (const json& report : reports("width", before)) now = report["width"];
      return now != from;
    }, 15s)) << keys << "\n" << all_reports();
    return now;
  }

  std::string header() const { return "velomir-zoom-levels 1\n"; }
};

TEST_F(ZoomMemory, TheLevelChosenForTheSiteComesBackAfterARestart) {
  const int normal = zoom();
  ASSERT_GT(normal, 0);
  // Two steps in: 125 %.
  int width = zoom_with("ctrl+plus", normal);
  width = zoom_with("ctrl+plus", width);
  ASSERT_LT(width, normal);
  const int zoomed = zoom();
  ASSERT_EQ(zoomed, width);
  EXPECT_EQ(file_text(), header() + server_.origin() + " 1.25\n");

  // Not back at 100 % after a restart: the page shows at 125 % again.
  restart();
  ASSERT_FALSE(HasFatalFailure());
  const int again = zoom();
  EXPECT_EQ(again, zoomed) << all_reports();

  // Ctrl+0 goes back to 100 %, and that is what the next run shows.
  EXPECT_EQ(zoom_with("ctrl+0", again), normal) << all_reports();
  EXPECT_EQ(file_text(), header());
  restart();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(zoom(), normal) << all_reports();
}

TEST_F(ZoomMemory, ADamagedFileMeansHundredPercent) {
  const int normal = zoom();
  const std::string line = server_.origin() + " 1.25";
  const std::string damaged[] = {
      header() + line,                   // cut short
      header() + server_.origin() + " 7\n",  // off the ladder
      header() + line + "\n" + line + "\n",  // the origin twice
      "\x01\x02 not ours\n",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    stop();
    ASSERT_FALSE(HasFatalFailure());
    write_file(text);
    launch();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(zoom(), normal) << all_reports();
    // Left as it was: only a change of zoom writes the file.
    EXPECT_EQ(file_text(), text);
  }

  // The same level in a sound file is given to the page, as Ctrl+plus twice gives it.
  stop();
  ASSERT_FALSE(HasFatalFailure());
  write_file(header() + line + "\n");
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const int from_file = zoom();
  EXPECT_LT(from_file, normal) << all_reports();
  int width = zoom_with("ctrl+0", from_file);
  EXPECT_EQ(width, normal);
  width = zoom_with("ctrl+plus", width);
  EXPECT_EQ(zoom_with("ctrl+plus", width), from_file) << all_reports();
}

}  // namespace
}  // namespace velomir::e2e
