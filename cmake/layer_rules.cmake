# The layers of the source tree and what each may include. Read by check_layers.cmake.
#
# A source belongs to the layer with the longest folder that holds it (shell/gtk/x.cpp
# is in shell/gtk, shell/acl/x.cpp in shell). An include names a layer the same way, by
# its path from the repository root. An entry of a list below is either a layer, which
# admits every file of that layer and none of its sub-layers, or a path inside one,
# which admits that file or folder alone.
#
# Arrows point one way: app -> shell -> url -> base; config supplies data to shell;
# shell/gtk, shell/chromium and shell/fake implement shell and nothing above them knows
# any of them; shell/linux chooses the program's engine between the first two, which
# keep the user's files alike through shell/files. The WebKitGTK engine is a module the
# executable loads when chosen: shell/linux knows only its entry point, the GIO parts
# both engines take and the renderer choice, never a header that brings GTK or WebKit.

set(VELOMIR_LAYERS
  base url shell shell/files shell/gtk shell/chromium shell/fake shell/linux config icons app app/test_support
  demo packaging bench tests)

set(VELOMIR_LAYER_base        base)
set(VELOMIR_LAYER_url         base url)
set(VELOMIR_LAYER_shell       base url shell)
# Both Linux engines keep the user's files with the same code.
set(VELOMIR_LAYER_shell/files base shell/files)
set(VELOMIR_LAYER_shell/gtk   base url shell shell/files shell/gtk)
set(VELOMIR_LAYER_shell/chromium base url shell shell/files shell/chromium)
set(VELOMIR_LAYER_shell/fake  base url shell shell/fake)
set(VELOMIR_LAYER_shell/linux base url shell shell/files shell/chromium shell/linux
  shell/gtk/engine_module.hpp shell/gtk/app/command_line.hpp shell/gtk/app/single_instance.hpp
  shell/gtk/core/renderer.hpp)
set(VELOMIR_LAYER_config      base url shell config)
set(VELOMIR_LAYER_icons       base icons)
set(VELOMIR_LAYER_app         base url shell config icons app)
set(VELOMIR_LAYER_demo        base demo)
set(VELOMIR_LAYER_packaging   base config tests packaging)
# Benchmarks measure the real window: the GTK backend's renderer choice is all they
# borrow from it.
set(VELOMIR_LAYER_bench       base url bench tests app shell/gtk/core/renderer.hpp)
# Helpers for the app's tests: local servers, and the app on the in-memory shell.
set(VELOMIR_LAYER_app/test_support base url shell shell/fake config app app/test_support)
# End-to-end tests drive everything from outside; nothing includes them but tests.
set(VELOMIR_LAYER_tests       ${VELOMIR_LAYERS})

# Test sources (a name containing "_test") may also include these.
set(VELOMIR_LAYER_TESTS_shell       config)
set(VELOMIR_LAYER_TESTS_shell/gtk   tests/fixtures)
set(VELOMIR_LAYER_TESTS_app         shell/fake app/test_support)
