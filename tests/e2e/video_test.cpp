// Video in the web app: an MP4 (H.264/AAC) and a WebM (VP9/Opus) clip, made with ffmpeg
// when the test runs and served by the web app's server, both play in the real engine:
// their currentTime advances. The page reports through the server; the test waits for
// those reports. The virtual display has no sound card: the clips play muted, and with
// their sound on (started by a click, as the engine asks), which the engine's audio
// sink then plays to nowhere without holding the clock back.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

struct Clip {
  std::string name;  // file name served at /app/<name>
  std::string type;  // for canPlayType
  std::vector<std::string> codecs;  // ffmpeg's encoder arguments
};

const std::vector<Clip>& clips() {
  static const std::vector<Clip> all = {
      {"clip.mp4", "video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"",
       {"-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"}},
      {"clip.webm", "video/webm; codecs=\"vp9, opus\"",
       {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-pix_fmt", "yuv420p", "-c:a", "libopus"}},
  };
  return all;
}

// Four seconds of a test picture with a tone.
std::string make_clip(const std::string& folder, const Clip& clip, std::string* log) {
  const std::string path = folder + "/" + clip.name;
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                                   "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4"};
  argv.insert(argv.end(), clip.codecs.begin(), clip.codecs.end());
  argv.push_back(path);
  int status = -1;
  *log = run(argv, {{"PATH", "/usr/bin:/bin"}}, &status);
  if (status != 0) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays every clip at once, muted at once and with its sound on after a click, and
// reports each one's first second, or its error.
constexpr const char* kPlayer = R"(<div id="players"></div><script>
for (const [name, type] of CLIPS) for (const muted of [false, true]) {
  const video = document.createElement('video');
  video.muted = muted;
  video.playsInline = true;
  video.width = 160;
  const canPlay = video.canPlayType(type);
  let told = false;
  video.addEventListener('timeupdate', () => {
    if (told || video.currentTime < 1) return;
    told = true;
    report({ clip: name, muted, canPlay, currentTime: video.currentTime });
  });
  video.addEventListener('error', () => {
    report({ clip: name, muted, canPlay, error: video.error ? video.error.code : -1 });
  });
  video.src = name;
  document.getElementById('players').append(video);
  const play = () => video.play().catch(error => report({ clip: name, muted, canPlay, refused: String(error) }));
  // Sound needs the user's click first, as in browsers; muted video plays by itself.
  if (muted) play(); else document.addEventListener('click', play, { once: true });
}
</script>)";

// What the page reported about one clip, with its sound on or muted; null until then.
nlohmann::json report_of(const TestServer& server, const std::string& clip, bool muted) {
  for (const auto& text : server.reports()) {
    auto report = nlohmann::json::parse(text, nullptr, false);
    if (report.is_object() && report.value("clip", "") == clip && report.value("muted", !muted) == muted) {
      return report;
    }
  }
  return nullptr;
}

TEST(Video, MP4AndWebMClipsPlayWithTheirSoundOnAndMuted) {
  Desktop desktop;
  TestServer server;
  nlohmann::json names = nlohmann::json::array();
  for (const Clip& clip : clips()) {
    std::string log;
    std::string bytes = make_clip(desktop.home(), clip, &log);
    ASSERT_FALSE(bytes.empty()) << "ffmpeg could not make " << clip.name << ": " << log;
    const std::string type = clip.name.ends_with(".mp4") ? "video/mp4" : "video/webm";
    server.http().Get("/app/" + clip.name, [bytes, type](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes, type);
    });
    names.push_back({clip.name, clip.type});
  }
  serve_web_app(server, "<script>const CLIPS = " + names.dump() + ";</script>" + kPlayer);
  auto app = desktop.launch_velomir({{"VELOMIR_SERVER", server.origin()}});
  std::optional<std::string> window = desktop.find_app_window(20s);
  ASSERT_TRUE(window) << what_happened(*app, server);
  // The user's click: once the muted clips play, the page is there to take it.
  ASSERT_TRUE(eventually([&] { return !report_of(server, clips().front().name, true).is_null(); }, 60s))
      << what_happened(*app, server);
  ASSERT_TRUE(eventually([&] {
    desktop.xdotool({"mousemove", "--window", *window, "300", "300", "click", "1"});
    return !report_of(server, clips().front().name, false).is_null();
  }, 30s, 2s)) << what_happened(*app, server);

  for (const Clip& clip : clips()) {
    for (bool muted : {false, true}) {
      SCOPED_TRACE(clip.name + (muted ? " muted" : " with sound"));
      nlohmann::json report;
      ASSERT_TRUE(eventually([&] { return !(report = report_of(server, clip.name, muted)).is_null(); }, 60s))
          << what_happened(*app, server);
      EXPECT_EQ(report.value("canPlay", ""), "probably") << report;
      EXPECT_GE(report.value("currentTime", 0.0), 1.0) << report;
    }
  }
}

}  // namespace
}  // namespace velomir::e2e
