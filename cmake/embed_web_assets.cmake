# vorla_embed_web_assets(<target> ROOT <folder> FILES <relative paths...>)
# Compresses each file with `gzip -9n` at build time and compiles the bytes into <target>,
# reachable through embedded_assets() (app/shell/embedded_assets.h) by their relative path.
function(vorla_embed_web_assets target)
  cmake_parse_arguments(ARG "" "ROOT" "FILES" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/web_assets")
  set(compressed)
  set(entries)
  foreach(file IN LISTS ARG_FILES)
    set(source "${ARG_ROOT}/${file}")
    set(gz "${out_dir}/${file}.gz")
    get_filename_component(gz_dir "${gz}" DIRECTORY)
    add_custom_command(
      OUTPUT "${gz}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${gz_dir}"
      COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${source}" "${gz}"
      DEPENDS "${source}"
      COMMENT "Compressing web asset ${file}"
      VERBATIM)
    list(APPEND compressed "${gz}")
    list(APPEND entries "${file}=${gz}")
  endforeach()
  set(generated "${out_dir}/embedded_assets_data.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND "${CMAKE_COMMAND}" "-DENTRIES=${entries}" "-DOUTPUT=${generated}"
            -P "${PROJECT_SOURCE_DIR}/cmake/write_embedded_assets.cmake"
    DEPENDS ${compressed} "${PROJECT_SOURCE_DIR}/cmake/write_embedded_assets.cmake"
    COMMENT "Embedding ${target}'s web assets"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
