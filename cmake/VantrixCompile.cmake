# Shared compile settings: warnings everywhere, sanitizers in the test build.
add_compile_options(-Wall -Wextra)

if(VANTRIX_SANITIZE)
  # No vptr check: the program's instrumented copies of libstdc++'s inline templates are what
  # WebKit's own shared_ptr releases bind to at run time, and the check cannot see WebKit's
  # hidden type information, so it would stop the program whenever a web view's JavaScript
  # context goes away (a pin window closing, for one).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vantrix_add_module(<name> SOURCES ... [DEPS ...])
# One static library per area; include paths are rooted at src/ so that
# code writes #include "settings/settings.h".
function(vantrix_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vx_${name} STATIC ${M_SOURCES})
  target_include_directories(vx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vx_${name} PUBLIC ${M_DEPS})
endfunction()

# vantrix_add_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest executable whose cases are registered with CTest one by one.
function(vantrix_add_test name)
  if(NOT VANTRIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "unit;${T_LABELS}" ENVIRONMENT "VANTRIX_TEST_SRC=${PROJECT_SOURCE_DIR}")
endfunction()

# vantrix_add_gui_test(<name> SOURCES ... [DEPS ...] [SIZE WxH] [TIMEOUT s] [ENVIRONMENT ...])
# A GoogleTest executable that needs a display: CTest runs it as one test inside a private
# Xvfb (scripts/with-xvfb.sh) of the given screen size, labelled "gui".
function(vantrix_add_gui_test name)
  if(NOT VANTRIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SIZE;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT T_SIZE)
    set(T_SIZE 800x600)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(test_${name} ${T_SOURCES})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh --size ${T_SIZE} $<TARGET_FILE:test_${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "gui" TIMEOUT ${T_TIMEOUT})
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()
