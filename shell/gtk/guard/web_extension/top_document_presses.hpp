// Web process side of telling presses in the top-level document from presses in frames
// (see shell/gtk/core/top_document_press.hpp).
#pragma once

#include <webkit/webkit-web-process-extension.h>

namespace velomir::shell::gtk {

// From now on, every trusted press that reaches the top-level document of a page of
// this process is reported to the page's web view.
void report_top_document_presses(WebKitWebProcessExtension* extension);

}  // namespace velomir::shell::gtk
