// The web-view shell as the application sees it. Everything the app may use of the
// shell is declared here; a backend (shell/gtk, shell/fake) implements it: see
// shell/README.md for what a backend must provide.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/builtin.hpp"
#include "shell/context.hpp"
#include "url/url.hpp"

namespace velomir::shell {

using Json = nlohmann::json;

namespace acl {
struct Capability;
}

namespace detail {
struct AppCore;
struct WindowCore;
}  // namespace detail

class AppHandle;

// The host name of built-in files where an engine serves them over http(s).
inline constexpr std::string_view kBuiltinAssetHost = "velomir.localhost";

// ---- services offered by plug-ins ------------------------------------------------

struct Notification {
  std::string title;
  std::string body;
};

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Starts showing the notification and returns at once.
  virtual Result<void> show(const Notification& notification) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Opens the URL with the system's default handler for its scheme.
  virtual Result<void> open_url(const std::string& url) = 0;
};

// The proxies the engine would use for `url`, in the order it tries them, as URIs
// ("http://host:port", "socks5://host:port"; "direct://" for none), from the desktop's
// settings and the proxy environment. Empty when the lookup fails. May block on the
// network (a PAC file): call it on a worker thread; any thread may.
std::vector<std::string> proxies_for(const std::string& url);

// A plug-in contributes a service and, optionally, a script injected into every page
// before the page's own scripts.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual Result<void> initialize(const AppHandle& app) = 0;
  virtual std::string page_script() const { return {}; }
};

// Decodes a PNG into the RGBA form of a default window icon; nullopt when it can't.
std::optional<Icon> decode_png_icon(std::span<const unsigned char> png);

// Built by the backend (shell/gtk/desktop/plugins.cpp on Linux).
std::unique_ptr<Plugin> notification_plugin();
std::unique_ptr<Plugin> url_opener_plugin();

// ---- windows ----------------------------------------------------------------------

// What navigate and eval answer once the event loop has ended (the app is closing).
inline constexpr std::string_view kLoopEndedError =
    "runtime error: failed to send message to the webview";

// A window created together with its single web view; both carry the same label.
// Copies are cheap references. navigate/eval/print may be called from any thread:
// they are posted to the UI thread. The state questions are answered on the UI thread.
class WebviewWindow {
 public:
  explicit WebviewWindow(std::shared_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

  const std::string& label() const;
  Result<void> navigate(const url::Url& target) const;
  Result<void> eval(std::string script) const;
  // Runs the page's own print function (kPrintScript) at the app's request: the print
  // dialog it opens needs no press of the user's, unlike one the page asks for itself.
  Result<void> print() const;
  Result<bool> is_focused() const;
  Result<bool> is_minimized() const;
  Result<bool> is_visible() const;

 private:
  std::shared_ptr<detail::WindowCore> core_;
};

// The script that asks the engine for a page's print dialog: the page's own
// window.print, which a page may have replaced.
inline constexpr std::string_view kPrintScript = "window.print()";

// What a window does with one of its top-level navigations.
enum class NavigationDecision {
  kAdmit,    // the window goes there
  kHandOff,  // the window stays; the address goes to the desktop's default handler, but
             // only for a fresh action of the user's in the window, which it uses up
  kRefuse,   // the window stays, and nothing else happens
};
// Decides one top-level navigation, without side effects of its own.
using NavigationHandler = std::function<NavigationDecision(const url::Url& target)>;
// Answers a question about the page at the top of a window (without side effects).
using PageCheck = std::function<bool(const url::Url& page)>;
// Told, on the UI thread, of each page a window has committed to showing at its top.
using PageLoadHandler = std::function<void(const url::Url& page)>;

// Something that ended the page at the top of a window, as the engine reports it.
struct PageFailure {
  enum class Kind {
    kLoadFailed,    // a load of an admitted web page failed: no connection, no document
    kProcessEnded,  // the page's web process ended (crashed, or was ended by the engine)
  };
  Kind kind;
  // The page that failed to load, or the web page the window showed when its process
  // ended (empty when it showed none).
  std::string address;
};
// Answers what the window shows instead, on the UI thread: an address it loads, or
// nothing, which leaves the engine's own failure page.
using PageFailureHandler = std::function<std::optional<std::string>(const PageFailure& failure)>;

class WebviewWindowBuilder {
 public:
  // builtin_path names a built-in file ("index.html").
  WebviewWindowBuilder(AppHandle app, std::string label, std::string builtin_path);

  WebviewWindowBuilder& title(std::string title);
  WebviewWindowBuilder& inner_size(int width, int height);
  WebviewWindowBuilder& min_inner_size(int width, int height);
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  // The colour (CSS syntax) the window shows until its page paints: the page's own
  // background, so opening the window shows no flash of another colour.
  WebviewWindowBuilder& background_color(std::string color);
  // Which pages may ask the user for location, camera, microphone and the like; the
  // built-in pages and every other page are refused without a prompt. Without a check,
  // no page may ask.
  WebviewWindowBuilder& permission_pages(PageCheck check);
  WebviewWindowBuilder& on_page_load(PageLoadHandler handler);
  WebviewWindowBuilder& on_page_failure(PageFailureHandler handler);

  // Must run on the UI thread (the setup hook does).
  Result<WebviewWindow> build();

  struct Options {
    std::string label;
    std::string builtin_path;
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<std::pair<int, int>> min_size;
    NavigationHandler navigation;
    std::string background_color;
    PageCheck permission_pages;
    PageLoadHandler page_load;
    PageFailureHandler page_failure;
  };

 private:
  std::shared_ptr<detail::AppCore> core_;
  Options options_;
};

// ---- command calls ----------------------------------------------------------------

using Bytes = std::vector<unsigned char>;
using Payload = std::variant<Json, Bytes>;

// The one-shot answer channel of a call. Answers exactly once; a responder dropped
// unanswered rejects the call, so a page's promise never hangs.
class Responder {
 public:
  using Sink = std::function<void(bool ok, Json value)>;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(Json value);
  void reject(Json value);

 private:
  void send(bool ok, Json value);
  Sink sink_;
};

// One command call, as delivered to the command handler on the UI thread.
struct Invoke {
  std::string command;
  Payload payload;
  std::string webview_label;
  std::optional<WebviewWindow> window;  // set when the calling web view is a web-view window
  Responder responder;
};

// Returns true when it took the call; false rejects it with "Command <name> not found".
using CommandHandler = std::function<bool(const AppHandle& app, Invoke& call)>;
using SetupHook = std::function<Result<void>(const AppHandle& app)>;
// Takes one address handed to the app from outside: an argument of this process's
// command line, or of a later start that handed it to the running app (which the shell
// has brought to the front). Runs on the UI thread, after the setup hook. An error
// says why the address was refused; the shell passes it on to a later start.
using OpenHandler = std::function<Result<void>(const AppHandle& app, const std::string& address)>;

// The shell's fixed text for a calling web view that is not a web-view window.
inline constexpr std::string_view kNotAWebviewWindowError =
    "current webview is not a webview window";

// ---- the application ----------------------------------------------------------------

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  // Managed records, looked up by type. Registered before the build, so they exist.
  template <class T>
  T& state() const {
    return *static_cast<T*>(state_by_type(std::type_index(typeid(T))));
  }

  NotificationService& notifications() const;
  UrlOpener& opener() const;
  const Context& context() const;
  Result<void> add_capability(const acl::Capability& capability) const;
  std::optional<WebviewWindow> get_webview_window(std::string_view label) const;
  // Runs a task on the worker pool.
  void spawn(std::function<void()> task) const;
  // The origin under which the engine serves the built-in pages, and their addresses.
  std::string_view builtin_origin() const;
  bool is_builtin(const url::Url& target) const;
  std::string builtin_address(std::string_view path) const;

  const std::shared_ptr<detail::AppCore>& core() const { return core_; }

 private:
  void* state_by_type(std::type_index type) const;
  std::shared_ptr<detail::AppCore> core_;
};

class App {
 public:
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  AppHandle handle() const { return AppHandle(core_); }
  // Runs the event loop on this thread and ends the process: status 0 when the last
  // window closes, 101 when the setup hook fails. When another instance of the app
  // already runs (the build asked it to show its window), hands it the arguments and
  // ends at once: status 0, or 1 when an address was refused or couldn't be handed over.
  [[noreturn]] void run();

 private:
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Managed records are built in place: they may hold locks, which don't move.
  template <class T, class... Args>
  Builder& manage(Args&&... args) {
    return manage_erased(std::type_index(typeid(T)),
                         std::shared_ptr<void>(std::make_shared<T>(std::forward<Args>(args)...)));
  }
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_open(OpenHandler handler);
  // The process's command-line arguments after the program's name: each is an address
  // for the open handler, here or, when the app already runs, in the running instance.
  Builder& arguments(std::vector<std::string> arguments);
  // The origin under which the engine will serve the built-in pages (the permission
  // registry of the context needs it before the build).
  std::string_view builtin_origin() const;

  // Creates the event loop and initialises the plug-ins in registration order. A second
  // instance of the app stops before that, and before opening the web profile.
  Result<App> build(Context context);

 private:
  Builder& manage_erased(std::type_index type, std::shared_ptr<void> value);
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace velomir::shell
