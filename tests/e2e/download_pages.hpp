// What the download tests of both engines share: the web app's page actions that start
// downloads in every way a page can, the files its server hands out, and reading what
// arrived.
#pragma once

#include <cstddef>
#include <string>

#include <httplib.h>

namespace velomir::e2e {

// Page actions (the scripted web app's): "link" navigates the page itself to a file (the
// engine then stops the page's requests under way, which may include the driver's
// request for its next step, so a test makes at most one such download, as its last);
// "inframe" opens it in a hidden frame of the page's own ("sink"); "blob" saves a blob
// of `text`; "place" puts a link to be clicked at the top left of the page (opening in
// `target` when given); "opener" a pad whose click opens a window on `href`; "frame" a
// frame of `src` on the top left; "go" sends the page to `href`; "burst" starts `count`
// downloads of the server's /files/burst 50 ms apart (in the frame `into` when given),
// at once or on a click on the top left (`on_click`), then posts the event "burst done".
extern const char* const kDownloadPageScript;

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
// Whether anything, even a dangling link, is at `path`.
bool exists(const std::string& path);

// A response the engine saves as `name`.
void attachment(httplib::Response& response, const std::string& name, const std::string& body,
                const std::string& type = "application/octet-stream");

// /files/afgebroken: promises kDropLength bytes of "afgebroken.bin" and closes the
// connection half-way.
inline constexpr std::size_t kDropLength = 4 * 1024 * 1024;
void broken_download_route(httplib::Server& http);

}  // namespace velomir::e2e
