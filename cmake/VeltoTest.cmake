# velto_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <VAR=value...>])
# Turns one Qt Test source into an executable and a CTest test. Tests run offscreen and
# find their data through VELTO_TEST_DATA_DIR.
function(velto_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  # Where the print support companion is built, for the tests that print.
  set_property(TARGET ${name} APPEND PROPERTY BUILD_RPATH "${CMAKE_BINARY_DIR}/frame")
  target_compile_definitions(${name} PRIVATE
    VELTO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VELTO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
