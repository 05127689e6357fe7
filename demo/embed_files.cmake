# Build step: turns every file of WWW_DIR into a byte array of a generated C++ source
# (OUTPUT), so the demo server serves its web app from the build tree and after install
# alike. Run as: cmake -DWWW_DIR=... -DOUTPUT=... -P embed_files.cmake
file(GLOB names RELATIVE "${WWW_DIR}" "${WWW_DIR}/*")
list(SORT names)

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  if(IS_DIRECTORY "${WWW_DIR}/${name}")
    continue()
  endif()
  file(READ "${WWW_DIR}/${name}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps the array non-empty for empty files; it is not counted.
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND entries
    "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), sizeof kFile${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}.tmp" @ONLY CONTENT [=[
// Generated from demo/www by embed_files.cmake. Do not edit.
#include "demo/embedded_files.hpp"

namespace velomir::demo {
namespace {
@arrays@
}  // namespace

const std::vector<EmbeddedFile>& embedded_files() {
  static const std::vector<EmbeddedFile> files = {
@entries@  };
  return files;
}

}  // namespace velomir::demo
]=])
# Rewrite the source only when it changed, so an unchanged web app rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
