# Writes a C++ source holding gzip files as byte arrays (run by vorla_embed_web_assets).
# ENTRIES: a list of "<asset path>=<gzip file>"; OUTPUT: the source to write.
set(arrays "")
set(table "")
set(index 0)
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} asset_path)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${entry}" ${start} -1 gz_file)
  file(READ "${gz_file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  string(APPEND arrays "const unsigned char kAsset${index}[] = {\n    ${bytes}};\n")
  string(APPEND table "    {\"${asset_path}\", kAsset${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(content "// Generated at build time from the web assets; do not edit.
#include \"app/shell/embedded_assets.h\"

namespace vorla {
namespace {

${arrays}
const EmbeddedAsset kAssets[] = {
${table}};

}  // namespace

std::span<const EmbeddedAsset> embedded_assets() {
  return kAssets;
}

}  // namespace vorla
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
