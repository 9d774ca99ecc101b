# Writes OUTPUT, a C++ file holding the web gallery's files (FILES, a ;-list) as byte arrays
# for WebAssets::find. Run at build time with cmake -P.
set(body "")
set(table "")
set(n 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  get_filename_component(ext ${file} EXT)
  if(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  else()
    message(FATAL_ERROR "Embed.cmake: no content type for ${name}")
  endif()
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char asset${n}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", \"${type}\", std::string_view(asset${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by server/web/Embed.cmake from server/web/; do not edit.
#include \"WebAssets.h\"

namespace server {

namespace {
${body}
const WebAsset assets[] = {
${table}};
} // namespace

const WebAsset* WebAssets::find(std::string_view name) {
    for (const WebAsset& asset : assets) {
        if (asset.name == name) return &asset;
    }
    return nullptr;
}

} // namespace server
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
