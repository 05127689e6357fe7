// Every text the shell shows the user, in Dutch, in one table: a backend never spells
// a user-visible text itself. (The bridge's rejection texts are for pages, not users:
// command_errors.hpp and ipc.hpp.)
#pragma once

#include <cstdint>
#include <string>

namespace velomir::shell::texts {

// ---- buttons that recur (an underscore marks the mnemonic) ----
inline constexpr const char* kAllow = "_Toestaan";
inline constexpr const char* kDeny = "_Weigeren";
inline constexpr const char* kClose = "Sluiten";

// ---- downloads ----
inline constexpr const char* kDownloading = "Downloaden…";
inline constexpr const char* kDownloadSaved = "Opgeslagen in Downloads";
inline constexpr const char* kDownloadCancel = "_Annuleren";
inline constexpr const char* kDownloadOpen = "_Openen";
inline constexpr const char* kDownloadShowInFolder = "Toon in _map";
// "<done> van <total> (<percent> %)"
inline std::string download_progress(const std::string& done, const std::string& total, int percent) {
  return done + " van " + total + " (" + std::to_string(percent) + " %)";
}
inline constexpr const char* kDownloadBurstQuestion = "Deze pagina wil meerdere bestanden downloaden";
inline constexpr const char* kDownloadCompleteTitle = "Download voltooid";
inline constexpr const char* kDownloadFailedTitle = "Download mislukt";
inline constexpr const char* kDownloadFolderNotWritable = "De map Downloads is niet beschrijfbaar.";
inline constexpr const char* kDownloadNotSaved = "Het bestand kon niet worden opgeslagen.";
inline constexpr const char* kDownloadDiskFull = "De schijf is vol.";
inline constexpr const char* kDownloadConnectionLost = "De verbinding met de server is verbroken.";
inline constexpr const char* kDownloadCancelled = "Geannuleerd.";
inline constexpr const char* kDownloadFailed = "De download is mislukt.";
inline std::string download_refused_by_server(int status) {
  return "De server gaf het bestand niet (fout " + std::to_string(status) + ").";
}

// ---- find on the page ----
inline constexpr const char* kFindPlaceholder = "Zoeken op de pagina";
inline constexpr const char* kFindMatchCount = "Aantal treffers";
inline constexpr const char* kFindPrevious = "Vorige treffer";
inline constexpr const char* kFindNext = "Volgende treffer";
inline constexpr const char* kFindClose = "Zoeken sluiten";
// The count beside the field; `at_most`: the engine stops counting there.
inline std::string find_matches(std::uint32_t matches, std::uint32_t at_most) {
  if (matches == 0) return "Geen treffers";
  if (matches == 1) return "1 treffer";
  if (matches >= at_most) return "Meer dan " + std::to_string(at_most - 1) + " treffers";
  return std::to_string(matches) + " treffers";
}

// ---- page permissions ----
inline constexpr const char* kPermissionTitle = "Toestemming";
inline constexpr const char* kPermissionRemember = "_Onthouden";
// What a page asks, after its origin ("https://app.example wil je camera gebruiken.").
inline constexpr const char* kAsksLocation = "wil je locatie gebruiken.";
inline constexpr const char* kAsksCamera = "wil je camera gebruiken.";
inline constexpr const char* kAsksMicrophone = "wil je microfoon gebruiken.";
inline constexpr const char* kAsksCameraAndMicrophone = "wil je camera en microfoon gebruiken.";
inline constexpr const char* kAsksClipboard = "wil lezen wat je hebt gekopieerd.";
inline constexpr const char* kAsksPointerLock = "wil je muisaanwijzer vastzetten.";
inline constexpr const char* kAsksStorage = "wil gegevens op dit apparaat bewaren en lezen.";
inline constexpr const char* kAsksProtectedMedia = "wil beveiligde media afspelen.";
inline constexpr const char* kAsksNotifications = "wil meldingen tonen.";
inline constexpr const char* kAsksSomething = "vraagt om toestemming.";

// ---- the right-click menu ----
inline constexpr const char* kPrint = "_Afdrukken…";

// ---- notifications ----
inline constexpr const char* kNotificationOpen = "Openen";

// ---- a page's dialogs (alert, confirm, prompt): whose they are ----
inline constexpr const char* kDialogOk = "_OK";
inline constexpr const char* kDialogCancel = "_Annuleren";
inline std::string page_says(const std::string& host) { return host + " meldt"; }
inline std::string embedded_page_says(const std::string& host) {
  return "Een ingesloten pagina op " + host + " meldt";
}
// For a sandboxed document that came from no web address, with no host to name.
inline constexpr const char* kPageSays = "Deze pagina meldt";
inline constexpr const char* kEmbeddedPageSays = "Een ingesloten pagina meldt";

// ---- a page in full screen: whose it is, and the way out ----
inline constexpr const char* kLeaveFullScreen = "Druk op Esc om het volledige scherm te verlaten";
inline std::string embedded_page_on(const std::string& host) { return "Een ingesloten pagina op " + host; }
inline constexpr const char* kThisPage = "Deze pagina";
inline constexpr const char* kEmbeddedPage = "Een ingesloten pagina";

// ---- leaving a page (its beforeunload asks) ----
inline constexpr const char* kLeavePageQuestion = "Deze pagina verlaten?";
inline constexpr const char* kLeavePage = "_Verlaten";
inline constexpr const char* kStayOnPage = "_Blijven";
// What may be lost, naming whose page it is; `origin` empty when it has none to name.
inline std::string leave_page_warning(const std::string& origin) {
  if (origin.empty()) return "Wijzigingen die je hebt aangebracht, worden mogelijk niet opgeslagen.";
  return "Wijzigingen die je op " + origin + " hebt aangebracht, worden mogelijk niet opgeslagen.";
}
// The page's own wording, after whose it is.
inline std::string leave_page_says(const std::string& origin, const std::string& message) {
  return (origin.empty() ? std::string("De pagina") : origin) + " zegt: " + message;
}

}  // namespace velomir::shell::texts
