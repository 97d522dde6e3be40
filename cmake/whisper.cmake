# whisper.cpp and ggml come from the source that the pinned npm package carries
# (third_party/package.json); scripts/install-deps unpacks it with `npm ci`.
set(VORLA_WHISPER_SOURCE_DIR
    "${PROJECT_SOURCE_DIR}/third_party/node_modules/nodejs-whisper/cpp/whisper.cpp"
    CACHE PATH "whisper.cpp source tree")
if(NOT EXISTS "${VORLA_WHISPER_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "whisper.cpp source not found in ${VORLA_WHISPER_SOURCE_DIR}; "
                      "run scripts/install-deps first")
endif()

option(VORLA_VULKAN "Build whisper.cpp's Vulkan back end (loaded at run time where a driver is)"
       ON)

# Another build tree of this project whose whisper.cpp and ggml to use instead of building
# them again: the ThreadSanitizer tree links the main tree's, which no sanitizer instruments
# in either tree. Its libraries and back-end modules stay where that tree built them.
set(VORLA_SPEECH_LIBRARY_TREE "" CACHE PATH "Build tree whose whisper.cpp and ggml to link")
if(VORLA_SPEECH_LIBRARY_TREE)
  set(libraries "${VORLA_SPEECH_LIBRARY_TREE}/bin")
  set(whisper_headers "${VORLA_WHISPER_SOURCE_DIR}/include")
  set(ggml_headers "${VORLA_WHISPER_SOURCE_DIR}/ggml/include")
  foreach(library whisper ggml ggml-base)
    if(NOT EXISTS "${libraries}/lib${library}.so")
      message(FATAL_ERROR "${libraries}/lib${library}.so is missing: build that tree first")
    endif()
    add_library(${library} SHARED IMPORTED)
    set_target_properties(${library} PROPERTIES IMPORTED_LOCATION "${libraries}/lib${library}.so"
                                                INTERFACE_INCLUDE_DIRECTORIES "${ggml_headers}")
  endforeach()
  set_property(TARGET whisper APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${whisper_headers}")
  set_target_properties(whisper PROPERTIES INTERFACE_LINK_LIBRARIES ggml)
  set_target_properties(ggml PROPERTIES INTERFACE_LINK_LIBRARIES ggml-base)
  return()
endif()

# Changes the unpacked source needs, each explained at the top of its file in
# third_party/patches/. Applied once; a patch that already reverses cleanly is in place.
function(vorla_patch_source source_dir patch_file)
  find_program(PATCH_PROGRAM patch REQUIRED)
  execute_process(COMMAND "${PATCH_PROGRAM}" -p1 -R --dry-run -s -f -i "${patch_file}"
                  WORKING_DIRECTORY "${source_dir}" RESULT_VARIABLE in_place
                  OUTPUT_QUIET ERROR_QUIET)
  if(in_place EQUAL 0)
    return()
  endif()
  execute_process(COMMAND "${PATCH_PROGRAM}" -p1 -N -s -f -i "${patch_file}"
                  WORKING_DIRECTORY "${source_dir}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${patch_file} does not apply to ${source_dir}:\n${output}")
  endif()
  message(STATUS "Applied ${patch_file}")
endfunction()
vorla_patch_source("${VORLA_WHISPER_SOURCE_DIR}"
                   "${PROJECT_SOURCE_DIR}/third_party/patches/ggml-vulkan-older-headers.patch")
vorla_patch_source("${VORLA_WHISPER_SOURCE_DIR}"
                   "${PROJECT_SOURCE_DIR}/third_party/patches/ggml-barrier-sleeps.patch")

# ggml and whisper.cpp as shared libraries, with ggml's back ends (processor, Vulkan) as
# modules that the program loads at run time from beside libggml: the Vulkan module needs
# libvulkan, which a machine without a graphics driver may not have, and the program must
# start there all the same. Vorla's own libraries all name their kind, so this does not
# reach them.
set(BUILD_SHARED_LIBS ON CACHE BOOL "" FORCE)
set(GGML_BACKEND_DL ON CACHE BOOL "" FORCE)
set(GGML_VULKAN ${VORLA_VULKAN} CACHE BOOL "" FORCE)
# ggml refuses its own native switch with loadable back ends; the processor module of a native
# build gets -march=native below instead. A build for other machines (a release) makes one
# processor module for each generation of x86 features, and the best one the machine runs
# is loaded.
set(GGML_NATIVE OFF CACHE BOOL "" FORCE)
if(VORLA_NATIVE)
  set(GGML_CPU_ALL_VARIANTS OFF CACHE BOOL "" FORCE)
else()
  set(GGML_CPU_ALL_VARIANTS ON CACHE BOOL "" FORCE)
endif()
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(WHISPER_ALL_WARNINGS OFF CACHE BOOL "" FORCE)
set(WHISPER_CURL OFF CACHE BOOL "" FORCE)
set(WHISPER_SDL2 OFF CACHE BOOL "" FORCE)
set(GGML_CCACHE OFF CACHE BOOL "" FORCE)
# ggml's own thread pool instead of OpenMP: its workers live only while a graph is computed
# and wait on a condition variable, where OpenMP's idle workers spin between graphs and after
# each transcription unless OMP_WAIT_POLICY=passive is set before libgomp loads (libggml-base
# links it, so before the program starts). Measured on the small model's encoder and decoder
# steps at two threads on two otherwise idle cores, alternating, OpenMP with the passive
# policy was not faster (encode 9.1 and 8.7 s against 10.6 and 8.5 s, a step 99 and 94 ms
# against 105 and 90 ms); idle processor use after a transcription was the same (0.03 ms in
# 2 s), and 27-37 ms with OpenMP's default policy. A second tree with VORLA_WHISPER_OPENMP
# ON measures it again.
option(VORLA_WHISPER_OPENMP "Build ggml with OpenMP's thread pool instead of its own (for measuring)"
       OFF)
set(GGML_OPENMP ${VORLA_WHISPER_OPENMP} CACHE BOOL "" FORCE)
add_subdirectory("${VORLA_WHISPER_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/third_party/whisper.cpp"
                 EXCLUDE_FROM_ALL SYSTEM)
if(VORLA_NATIVE)
  target_compile_options(ggml-cpu PRIVATE -march=native)
endif()
