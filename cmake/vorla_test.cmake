# vorla_add_tests(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per folder, registered with CTest test by test.
function(vorla_add_tests name)
  if(NOT VORLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorla_warnings GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VORLA_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared")
endfunction()
