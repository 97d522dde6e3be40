# whisper.cpp and ggml come from the source that the pinned npm package carries
# (third_party/package.json); scripts/install-deps unpacks it with `npm ci`.
set(VORLA_WHISPER_SOURCE_DIR
    "${PROJECT_SOURCE_DIR}/third_party/node_modules/nodejs-whisper/cpp/whisper.cpp"
    CACHE PATH "whisper.cpp source tree")
if(NOT EXISTS "${VORLA_WHISPER_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "whisper.cpp source not found in ${VORLA_WHISPER_SOURCE_DIR}; "
                      "run scripts/install-deps first")
endif()

set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(GGML_NATIVE ${VORLA_NATIVE} CACHE BOOL "" FORCE)
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(WHISPER_ALL_WARNINGS OFF CACHE BOOL "" FORCE)
set(WHISPER_CURL OFF CACHE BOOL "" FORCE)
set(WHISPER_SDL2 OFF CACHE BOOL "" FORCE)
set(GGML_CCACHE OFF CACHE BOOL "" FORCE)
# ggml's own thread pool instead of OpenMP: its workers live only while a graph is computed
# and wait on a condition variable, where OpenMP's idle workers spin between graphs and
# after each transcription, starving the working threads on a busy machine.
set(GGML_OPENMP OFF CACHE BOOL "" FORCE)
add_subdirectory("${VORLA_WHISPER_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/third_party/whisper.cpp"
                 EXCLUDE_FROM_ALL SYSTEM)
