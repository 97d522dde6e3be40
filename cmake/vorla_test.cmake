# The folder beside the project with the fixture files that tests read (not in the repository).
set(VORLA_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH "Folder of shared test fixtures")

# vorla_add_tests(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per folder, registered with CTest test by test. A folder's
# `testdata/` folder, if it has one, is VORLA_TESTDATA_DIR in its tests.
function(vorla_add_tests name)
  if(NOT VORLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(VORLA_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/tsan_options.cpp")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorla_warnings GTest::gmock GTest::gtest_main)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    target_compile_definitions(${name}
      PRIVATE VORLA_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VORLA_SHARED_DIR=${VORLA_SHARED_DIR}"
                       # The program's name, to run one program's tests: `ctest -L core_util_tests`.
                       LABELS ${name})
endfunction()
