// The content-security policy of the built-in pages, enforced by the real engine:
// a page is served through the app's own scheme answer (answer_asset_request) with
// the configured policy, shown in a real WebKit view under Xvfb, and what ran is read
// back from flags the page's scripts set. evaluate_javascript itself is not subject
// to the page's policy, so it can read the flags of a page that forbids inline code.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/app_config.hpp"
#include "config/builtin_assets.hpp"
#include "shell/assets/asset_table.hpp"
#include "shell/assets/csp_source.hpp"
#include "shell/gtk/schemes/asset_scheme.hpp"
#include "shell/gtk/schemes/schemes.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;
using shell::AssetTable;
using shell::CspHash;

// Serves the same tables without any policy: the control that shows the fixture
// page would run and fetch everything if the header were missing.
constexpr const char* kUnguardedScheme = "velomir-unguarded";

constexpr std::string_view kUnreachableText =
    "Buitenspel! VeloMir is nu niet bereikbaar. Check je internet en probeer het opnieuw.";

std::vector<unsigned char> brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                  text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                                  &size, out.data());
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// "'sha256-" + Base64 of the digest + "'", as the build writes hash sources.
std::string sha256_source(std::string_view text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = shell::sha256_source(base64);
  g_free(base64);
  return source;
}

// A built-in table compressed when the test runs. The table only points at its
// keys and bytes, so this object owns them and stays where it is.
class FixtureTable {
 public:
  FixtureTable(const std::vector<std::pair<std::string, std::string>>& files,
               std::vector<CspHash> global_hashes,
               std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes) {
    for (const auto& [key, text] : files) files_.push_back({key, brotli(text)});
    std::vector<shell::EmbeddedAsset> entries;
    for (const File& file : files_) entries.push_back({file.key, file.data.data(), file.data.size()});
    table_ = std::make_unique<AssetTable>(std::move(entries), std::move(global_hashes),
                                          std::move(page_hashes));
  }
  FixtureTable(const FixtureTable&) = delete;
  FixtureTable& operator=(const FixtureTable&) = delete;

  const AssetTable& table() const { return *table_; }

 private:
  struct File {
    std::string key;
    std::vector<unsigned char> data;
  };
  std::vector<File> files_;
  std::unique_ptr<AssetTable> table_;
};

// Runs the default main context until `done` holds or the time is up; a ticking
// source keeps the loop waking up to look.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  guint tick = g_timeout_add(20, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// What one scheme of the test's web context serves, as the app's context holds it.
struct SchemeRoute {
  std::string scheme;
  const AssetTable* assets;
  std::string policy;
};

// A GtkWindow with a WebKit view on a web context of its own, whose built-in file
// schemes answer through the app's code.
class PageWindow {
 public:
  explicit PageWindow(std::vector<SchemeRoute> routes) {
    session_ = webkit_network_session_new_ephemeral();
    context_ = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (SchemeRoute& route : routes) {
      routes_.push_back(std::make_unique<SchemeRoute>(std::move(route)));
      SchemeRoute* data = routes_.back().get();
      // Secure, as the app registers its scheme, so mixed-content rules match the app's.
      webkit_security_manager_register_uri_scheme_as_secure(security, data->scheme.c_str());
      webkit_web_context_register_uri_scheme(context_, data->scheme.c_str(), on_request, data, nullptr);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "network-session", session_, "settings", settings, nullptr));
    g_object_unref(settings);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 800, 600);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    gtk_window_present(window_);
  }

  ~PageWindow() {
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_window_destroy(window_);
    g_object_unref(context_);
    g_object_unref(session_);
  }

  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Loads `uri` and waits for the load to end; the text of a failure, if any.
  std::optional<std::string> load(const std::string& uri) {
    finished_ = false;
    failure_.reset();
    webkit_web_view_load_uri(view_, uri.c_str());
    if (!spin_until([this] { return finished_; }, 60s)) return "the load did not finish";
    return failure_;
  }

  // The value of `expression` in the page's world, through JSON.
  json evaluate(const std::string& expression) {
    struct Outcome {
      bool done = false;
      std::string json_text;
      std::string error;
    };
    // Shared with the callback, which may still come after a timeout here.
    auto outcome = std::make_shared<Outcome>();
    webkit_web_view_evaluate_javascript(
        view_, expression.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            gchar* text = jsc_value_to_json(value, 0);
            (*out)->json_text = text ? text : "null";
            g_free(text);
            g_object_unref(value);
          } else {
            (*out)->error = error ? error->message : "no value";
            if (error) g_error_free(error);
          }
          (*out)->done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    if (!spin_until([&] { return outcome->done; }, 60s)) {
      ADD_FAILURE() << "evaluating " << expression << ": no answer";
      return nullptr;
    }
    if (!outcome->error.empty()) {
      ADD_FAILURE() << "evaluating " << expression << ": " << outcome->error;
      return nullptr;
    }
    return json::parse(outcome->json_text);
  }

  // Evaluates `expression` until it gives true; false at the deadline.
  bool wait_for(const std::string& expression, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (evaluate(expression) == json(true)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      spin_until([] { return false; }, 50ms);
    }
  }

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* route = static_cast<const SchemeRoute*>(data);
    shell::gtk::answer_asset_request(request, *route->assets, route->policy);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<PageWindow*>(data)->finished_ = true;
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer data) {
    static_cast<PageWindow*>(data)->failure_ = std::string(uri) + ": " + error->message;
    return FALSE;  // LOAD_FINISHED follows
  }

  std::vector<std::unique_ptr<SchemeRoute>> routes_;
  WebKitNetworkSession* session_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  bool finished_ = false;
  std::optional<std::string> failure_;
};

// ---- the fixture page ---------------------------------------------------------------

// Runs first (from the page's own origin) and records every violation the engine
// reports, so a blocked script is told apart from one that merely failed to load.
constexpr std::string_view kOkScript =
    "window.externalRan = true;\n"
    "window.violations = [];\n"
    "document.addEventListener('securitypolicyviolation', (e) => {\n"
    "  window.violations.push({directive: e.effectiveDirective, blocked: e.blockedURI,\n"
    "                          line: e.lineNumber, column: e.columnNumber,\n"
    "                          policy: e.originalPolicy});\n"
    "});\n"
    "try { eval('window.evalRan = true'); } catch (e) {}\n";

// An inline script admitted by the page's own hash list.
constexpr std::string_view kHashedInlineScript = "window.hashedRan = true;";

constexpr std::string_view kOnePixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

std::string fixture_page(const std::string& other_origin) {
  return std::string(
             "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>policy fixture</title>\n"
             "<script src=\"/ok.js\"></script>\n"
             "<style>#styled { color: rgb(1, 2, 3); }</style>\n"
             "</head><body>\n"
             "<p id=\"styled\">styled</p>\n"
             "<script>window.inlineRan = true;</script>\n"
             "<script nonce=\"__VELOMIR_SCRIPT_NONCE__\">window.nonceRan = true;</script>\n"
             "<script nonce=\"4242\">window.forgedNonceRan = true;</script>\n"
             "<script>") +
         std::string(kHashedInlineScript) +
         "</script>\n"
         "<img id=\"dot\" src=\"data:image/png;base64," +
         std::string(kOnePixelPng) +
         "\" onload=\"window.handlerRan = true\">\n"
         "<img id=\"remote\" src=\"" +
         other_origin +
         "/x.png\">\n"
         "<script src=\"" +
         other_origin + "/other.js\"></script>\n</body></html>\n";
}

// Each script of the fixture page sets its own flag when it runs.
struct ScriptCase {
  const char* flag;
  bool runs_under_policy;
  const char* what;
};

constexpr ScriptCase kScriptCases[] = {
    {"inlineRan", false, "an inline script without nonce or hash"},
    {"forgedNonceRan", false, "an inline script with a nonce the policy does not list"},
    {"handlerRan", false, "an inline event handler attribute"},
    {"evalRan", false, "eval, which the policy does not allow"},
    {"otherOriginRan", false, "a script from another origin"},
    {"externalRan", true, "a script from the page's own origin"},
    {"nonceRan", true, "an inline script marked for a nonce"},
    {"hashedRan", true, "an inline script whose hash is in the page's list"},
};

std::string flags_expression() {
  std::string object = "({";
  for (const ScriptCase& c : kScriptCases) {
    object += std::string(c.flag) + ": window." + c.flag + " === true, ";
  }
  return object +
         "styled: getComputedStyle(document.getElementById('styled')).color === 'rgb(1, 2, 3)', "
         "dataImage: document.getElementById('dot').naturalWidth === 1})";
}

class BuiltinPagePolicy : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = std::make_unique<Desktop>();
    for (const auto& [name, value] : desktop_->environment()) g_setenv(name.c_str(), value.c_str(), TRUE);
    // Xvfb has no GPU: plain cairo drawing, as the app picks on such machines.
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    ASSERT_TRUE(gtk_init_check()) << "no display";
  }

  static void TearDownTestSuite() {
    // Leave the display before Xvfb goes away under it.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
    desktop_.reset();
  }

  void SetUp() override {
    other_origin_.http().Get("/other.js", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("window.otherOriginRan = true;", "text/javascript");
    });
    other_origin_.http().Get("/x.png", [](const httplib::Request&, httplib::Response& response) {
      gsize size = 0;
      guchar* png = g_base64_decode(std::string(kOnePixelPng).c_str(), &size);
      response.set_content(reinterpret_cast<const char*>(png), size, "image/png");
      g_free(png);
    });
    other_origin_.start();
    fixture_ = std::make_unique<FixtureTable>(
        std::vector<std::pair<std::string, std::string>>{
            {"/index.html", fixture_page(other_origin_.origin())}, {"/ok.js", std::string(kOkScript)}},
        std::vector<CspHash>{{CspHash::Kind::kScript, sha256_source(kOkScript)}},
        std::map<std::string, std::vector<CspHash>, std::less<>>{
            {"/index.html", {{CspHash::Kind::kScript, sha256_source(kHashedInlineScript)}}}});
  }

  // The test's window serving `assets` under the app's scheme with the configured
  // policy, and under kUnguardedScheme with none.
  static std::unique_ptr<PageWindow> window_serving(const AssetTable& assets) {
    return std::make_unique<PageWindow>(std::vector<SchemeRoute>{
        {shell::gtk::kAssetScheme, &assets, configured_policy()},
        {kUnguardedScheme, &assets, ""}});
  }

  static std::string configured_policy() { return config::configuration().content_security_policy; }

  static std::string page_uri(const char* scheme, const char* path) {
    return std::string(scheme) + "://" + shell::gtk::kAssetHost + path;
  }

  static inline std::unique_ptr<Desktop> desktop_;
  TestServer other_origin_;
  std::unique_ptr<FixtureTable> fixture_;
};

TEST_F(BuiltinPagePolicy, OnlyScriptsThePolicyAdmitsRun) {
  auto window = window_serving(fixture_->table());
  ASSERT_EQ(window->load(page_uri(shell::gtk::kAssetScheme, "/index.html")), std::nullopt);
  json flags = window->evaluate(flags_expression());
  for (const ScriptCase& c : kScriptCases) {
    EXPECT_EQ(flags.value(c.flag, !c.runs_under_policy), c.runs_under_policy)
        << c.what << (c.runs_under_policy ? " did not run" : " ran");
  }
  // The policy keeps inline styles and data: images.
  EXPECT_EQ(flags.value("styled", false), true) << "the inline style sheet was not applied";
  EXPECT_EQ(flags.value("dataImage", false), true) << "the data: image did not load";
  // Blocked before any request left the engine.
  EXPECT_EQ(other_origin_.count("/other.js"), 0u);
  EXPECT_EQ(other_origin_.count("/x.png"), 0u);
}

TEST_F(BuiltinPagePolicy, EngineReportsEachBlockedLoadAgainstTheServedPolicy) {
  auto window = window_serving(fixture_->table());
  ASSERT_EQ(window->load(page_uri(shell::gtk::kAssetScheme, "/index.html")), std::nullopt);
  const std::string image = other_origin_.origin() + "/x.png";
  const std::string other_script = other_origin_.origin() + "/other.js";

  // The engine may report one blocked load more than once, and queues its reports as
  // tasks in no fixed order: compare distinct violations, and wait until every one
  // the page causes is there. Three blocked inline scripts, eval, the other origin's
  // script and its image.
  const std::string distinct =
      "new Set(window.violations.map((v) => JSON.stringify([v.directive, v.blocked, v.line, v.column])))";
  const std::string all_reported =
      "(() => { const seen = [..." + distinct + "].map((t) => JSON.parse(t)[1]);"
      " const count = (b) => seen.filter((s) => s === b).length;"
      " return count('inline') >= 3 && count('eval') >= 1 && count('" + other_script + "') >= 1 &&"
      " count('" + image + "') >= 1; })()";
  ASSERT_TRUE(window->wait_for(all_reported, 30s)) << window->evaluate("window.violations").dump();

  json violations = window->evaluate("window.violations");
  json nonce_value = window->evaluate("document.querySelector('script[nonce]').nonce");
  ASSERT_TRUE(nonce_value.is_string()) << nonce_value.dump();
  std::string nonce = nonce_value.get<std::string>();
  ASSERT_FALSE(nonce.empty());
  ASSERT_NE(nonce, "__VELOMIR_SCRIPT_NONCE__");

  std::set<std::tuple<std::string, std::string, int, int>> seen;
  std::multiset<std::string> blocked;
  for (const json& v : violations) {
    std::string directive = v.value("directive", "");
    std::string uri = v.value("blocked", "");
    if (seen.emplace(directive, uri, v.value("line", 0), v.value("column", 0)).second) blocked.insert(uri);
    if (uri == image) {
      EXPECT_EQ(directive, "img-src");
    } else {
      EXPECT_EQ(directive.rfind("script-src", 0), 0u) << uri << " blocked by " << directive;
    }
    // The engine enforced exactly what was served: the configured policy with this
    // request's nonce, ok.js's hash and the page's hash added to script-src.
    std::string policy = v.value("policy", "");
    for (const std::string& added : {" 'nonce-" + nonce + "'", " " + sha256_source(kOkScript),
                                     " " + sha256_source(kHashedInlineScript)}) {
      auto at = policy.find(added);
      ASSERT_NE(at, std::string::npos) << added << " missing from " << policy;
      policy.erase(at, added.size());
    }
    EXPECT_EQ(policy, configured_policy());
  }
  // The unmarked inline script, the forged nonce and the event handler; nothing else.
  EXPECT_EQ(blocked.count("inline"), 3u) << violations.dump();
  EXPECT_EQ(blocked.count("eval"), 1u) << violations.dump();
  EXPECT_EQ(blocked.count(other_script), 1u) << violations.dump();
  EXPECT_EQ(blocked.count(image), 1u) << violations.dump();
  EXPECT_EQ(blocked.size(), 6u) << violations.dump();
}

// The control: the same document without the header runs every script and fetches
// from the other origin, so what the tests above see is the policy's doing.
TEST_F(BuiltinPagePolicy, WithoutThePolicyTheSameDocumentRunsEverything) {
  auto window = window_serving(fixture_->table());
  ASSERT_EQ(window->load(page_uri(kUnguardedScheme, "/index.html")), std::nullopt);
  json flags = window->evaluate(flags_expression());
  for (const ScriptCase& c : kScriptCases) {
    EXPECT_EQ(flags.value(c.flag, false), true) << c.what << " did not run";
  }
  EXPECT_EQ(window->evaluate("window.violations.length"), json(0));
  EXPECT_EQ(other_origin_.count("/other.js"), 1u);
  EXPECT_EQ(other_origin_.count("/x.png"), 1u);
}

// The real start page under the real policy: start.js comes from the page's own
// origin, runs, and without a script bridge ends at the failure text.
TEST_F(BuiltinPagePolicy, StartPageRunsItsScriptUnderTheConfiguredPolicy) {
  auto window = window_serving(config::builtin_assets());
  ASSERT_EQ(window->load(page_uri(shell::gtk::kAssetScheme, "/index.html")), std::nullopt);
  EXPECT_TRUE(window->wait_for(
      "document.getElementById('say').textContent === " + json(std::string(kUnreachableText)).dump(),
      30s))
      << window->evaluate("document.getElementById('say').textContent").dump();
  EXPECT_EQ(window->evaluate("document.getElementById('retry').hidden"), json(false));
  EXPECT_EQ(window->evaluate("document.styleSheets.length === 1 && "
                             "document.styleSheets[0].cssRules.length > 0"),
            json(true))
      << "start.css was not applied";
}

}  // namespace
}  // namespace velomir::e2e
