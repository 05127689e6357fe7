/*
 * Decides which end-to-end tests are skipped when the suite runs on Chromium, and gives the reason
 * for each. A constant table pairs shell patterns over "suite.name" with reason texts. At the
 * start of each test a gtest listener looks the test up by its full name, and a hit is recorded as
 * a skip with that reason. On WebKit the table isn't consulted, so nothing is skipped there. The
 * engine is read from the environment by one function and passed to the listener's factory, so the
 * lookup depends only on its arguments.
 */
#include "tests/e2e/engine_scope.hpp"

#include <fnmatch.h>

#include <cstdlib>
#include <string_view>

namespace velomir::e2e {
namespace {

// A test (or "Suite.*", a shell pattern over "suite.name") that runs on WebKit only.
struct WebKitOnly {
  // Has to cover the whole name, not just a part of it. A value-parameterized test's name has a
  // prefix and a "/0"-like ending, so its entry needs both, as "ClosedBy/PageDialogLoop.*" has.
  std::string_view test;
  // Becomes the message of the skip, so it has to make sense on its own in the test output.
  std::string_view reason;
};

// UI that only the GTK backend draws, and what only WebKit has.
constexpr std::string_view kFindBar = "WebKit-only UI: VeloMir's find bar";
constexpr std::string_view kGtkDialogs = "WebKit-only UI: VeloMir's Dutch page dialogs, drawn by the GTK backend";
constexpr std::string_view kGtkMenu = "WebKit-only UI: GTK's right-click menu";
constexpr std::string_view kGtkPrint = "WebKit-only UI: GTK's print dialog";
constexpr std::string_view kGtkFullScreen = "WebKit-only UI: the full-screen notice drawn by the GTK backend";
constexpr std::string_view kGtkWindow =
    "WebKit-only: the title \"VeloMir\", GTK's size hints and icon (Chromium's window keeps its own)";
constexpr std::string_view kGtkRenderer = "WebKit-only: GTK's renderer, chosen before any thread starts";
constexpr std::string_view kWebKitProcesses = "WebKit-only: WebKit's web and network processes";
constexpr std::string_view kTopFrameSocket = "WebKit-only: the web process's top-frame socket";
constexpr std::string_view kIpcScheme =
    "WebKit-only: requests of the velomir-ipc: scheme (Chromium's bridge is a binding)";
// What the WebKit engine does with VeloMir's own UI where Chromium shows its own; the
// Chromium engine's tests of the same behaviour are named.
constexpr std::string_view kAppWindows =
    "WebKit-only: app-window titles with the host and popups kept above their opener "
    "(Chromium's app windows: ChromiumAppWindows.*)";
constexpr std::string_view kSideBySide =
    "WebKit-only: app-window titles with the host and VeloMir's \"Deze pagina verlaten?\" "
    "(Chromium's windows side by side: ChromiumAppWindows.*, closing them: ChromiumClosing.*)";
constexpr std::string_view kDownloads =
    "WebKit-only UI: VeloMir's download bar and burst question (Chromium: ChromiumDownloads.*)";
constexpr std::string_view kPermissions =
    "WebKit-only UI: VeloMir's \"Toestemming\" dialog (Chromium's prompt: ChromiumPermissions.*)";
// For the print a page asks for itself; Ctrl+P, UserPrint and the bridge's print use kGtkPrint,
// which names no Chromium tests.
constexpr std::string_view kPagePrint =
    "WebKit-only UI: GTK's print dialog (Chromium's print preview: ChromiumPrinting.*)";
constexpr std::string_view kGeometry =
    "WebKit-only: GTK's frames and the WebKit processes (Chromium: RememberedGeometry.*)";
constexpr std::string_view kCloseQuestion =
    "WebKit-only UI: VeloMir's \"Deze pagina verlaten?\" (Chromium's own question: WindowLife.*)";
constexpr std::string_view kZoomMemory =
    "WebKit-only: VeloMir's zoom-levels file (Chromium keeps zoom per host itself: WindowLife.*)";
constexpr std::string_view kKeys =
    "WebKit-only: VeloMir's key handling in the GTK window (Chromium's keys: WindowLife.*)";
constexpr std::string_view kEngineUiKeys =
    "WebKit-only UI: the GTK backend's select list and sign-in dialog "
    "(Chromium draws its own; its list by keys: WindowLife.*)";
constexpr std::string_view kFrameToFile =
    "WebKit-only: WebKit ends the page's process for a frame's redirect to a local file";

// The first matching entry gives the reason, so a second one for the same test would have no
// effect. An entry whose test has been renamed matches nothing and raises no error: the renamed
// test simply runs on Chromium.
constexpr WebKitOnly kWebKitOnly[] = {
    // What only WebKit and the GTK backend have.
    {"Keys.CtrlFFindsInThePageAndEscapeClosesTheBar", kFindBar},
    {"Keys.CtrlPOpensTheEnginesPrintDialogNotThePagesPrint", kGtkPrint},
    {"UserPrint.*", kGtkPrint},
    {"ContextMenu.*", kGtkMenu},
    {"Spelling.*", kGtkMenu},
    {"PageDialogs.*", kGtkDialogs},
    {"ClosedBy/PageDialogLoop.*", kGtkDialogs},
    {"FullScreen.AFramesFullScreenNeedsItsOwnPressAndNamesTheFrame", kGtkFullScreen},
    {"Window.OneWindowOnTheStartPageUntilClosed", kGtkWindow},
    {"Window.TheEnvironmentIsChosenBeforeAnyThreadStarts", kGtkRenderer},
    {"Connect.TheWebAppOpensInTheOnlyWebProcess", kWebKitProcesses},
    {"Recovery.WebProcessesKilled*", kWebKitProcesses},
    {"Recovery.KilledNetworkProcessIsStartedAgainForTheNextLoad", kWebKitProcesses},
    {"Recovery.WhileTheWindowReconnectsItSaysSoAndOnlyAFailedConnectionIsAnOutage", kWebKitProcesses},
    {"BridgeAttack.BodiesFromAThirdPartyFrameNeverLeaveThePage", kIpcScheme},
    {"BridgeAttack.ThePermittedPageCallsOnlyWithArgumentsInAHeader", kIpcScheme},
    {"BridgeAttack.MarkupInTheWebAppsOwnPageCallsNothing", kIpcScheme},
    {"BridgeAttack.OnlyTheHostLocalhostIsTheBridge", kIpcScheme},
    {"TopFrameChannel.*", kTopFrameSocket},
    {"Printing.TheBridgesPrintNeedsNoPressAndTheAnswerDoesNotWaitForTheDialog", kGtkPrint},
    {"Navigation.AFrameRedirectedToALocalFileCantLoopTheWebApp", kFrameToFile},

    // What the Chromium backend doesn't do yet; a line goes once its test passes there.
    {"AppWindows.APageTitleCantReorderTheHostInTheWindowTitle", kAppWindows},
    {"SideBySide.*", kSideBySide},
    {"FullScreen.AnAppWindowsHostComesBackAfterFullScreen", kAppWindows},
    {"Downloads.*", kDownloads},
    {"DownloadWindow.*", kDownloads},
    {"PagePermissions.*", kPermissions},
    {"Printing.APagesOwnPrintNeedsAPressInThePageAndOpensOneDialogPerPress", kPagePrint},
    {"RememberedWindow.SizeAndMaximizedSurviveARestart", kGeometry},
    {"Stop.AStopSignalEndsTheAppAsClosingTheWindowDoes", kGeometry},
    {"Closing.StayingKeepsTheTextAndLeavingCloses", kCloseQuestion},
    {"Closing.ClosingAgainWhileThePageAsksClosesAtOnce", kCloseQuestion},
    {"Closing.CtrlWInTheQuestionClosesAgain", kCloseQuestion},
    {"Closing.APageThatAsksAgainAndAgainStillCloses", kCloseQuestion},
    {"ZoomMemory.*", kZoomMemory},
    {"Keys.CtrlWAndCtrlQClose*", kKeys},
    {"Keys.AKeyThePageHandlesIsThePages", kKeys},
    {"KeysWithWindowManager.*", kKeys},
    {"EngineUiKeys.ASelectListIsPickedWithArrowsAndReturn", kEngineUiKeys},
    {"EngineUiKeys.TheSignInDialogTakesTheKeyboardAndTabGoesRoundIt", kEngineUiKeys},
};

// The pattern is copied into a string because fnmatch needs a terminating null, which a
// string_view doesn't promise.
bool matches(std::string_view pattern, const std::string& test) {
  // With no flags set, "*" also runs across "/" and ".", so "Suite.*" takes in parameterized names
  // such as "Suite.Name/0". Any result but 0, an error included, counts as no match.
  return fnmatch(std::string(pattern).c_str(), test.c_str(), 0) == 0;
}

class EngineScopeListener : public testing::EmptyTestEventListener {
 public:
  explicit EngineScopeListener(TestEngine engine) : engine_(engine) {}

  // gtest calls this after the suite's shared set-up and before it constructs the fixture, so a
  // skipped test's constructor still runs.
  void OnTestStart(const testing::TestInfo& test) override {
    if (std::optional<std::string> why = why_not_on(engine_, test.test_suite_name(), test.name())) {
      // A skip recorded before the test object runs keeps its SetUp and body from running.
      GTEST_MESSAGE_(why->c_str(), testing::TestPartResult::kSkip);
    }
  }

 private:
  TestEngine engine_;
};

}  // namespace

TestEngine test_engine() {
  const char* engine = std::getenv("VELOMIR_TEST_ENGINE");
  // The null check comes first because a string_view can't be built from a null pointer. The
  // comparison is exact: unset, empty or "Chromium" with a capital all give webkit.
  return engine && std::string_view(engine) == "chromium" ? TestEngine::chromium : TestEngine::webkit;
}

std::string engine_name(TestEngine engine) { return engine == TestEngine::chromium ? "chromium" : "webkit"; }

std::optional<std::string> why_not_on(TestEngine engine, const std::string& suite, const std::string& name) {
  // Leaves before the table is read, since its entries only keep tests off Chromium.
  if (engine == TestEngine::webkit) return std::nullopt;
  const std::string test = suite + "." + name;
  for (const WebKitOnly& entry : kWebKitOnly) {
    if (matches(entry.test, test)) return std::string(entry.reason);
  }
  // A test without an entry runs. "EngineUiKeys.TabGoesRoundThePage" ends here, as the two
  // EngineUiKeys entries name other tests in full, while
  // "EngineUiKeys.ASelectListIsPickedWithArrowsAndReturn" returns kEngineUiKeys from the loop.
  return std::nullopt;
}

// The caller owns the listener until it releases it to gtest's listener list, which deletes it
// from then on. It has to be appended before RUN_ALL_TESTS to see every test start.
std::unique_ptr<testing::TestEventListener> engine_scope_listener(TestEngine engine) {
  return std::make_unique<EngineScopeListener>(engine);
}

}  // namespace velomir::e2e
