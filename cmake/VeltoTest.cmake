# velto_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <VAR=value...>])
# Turns one Qt Test source into an executable and a CTest test. Tests run offscreen, find
# the build's programs through VELTO_BINARY_DIR in their environment, carry their folder's
# name as a label (ctest -L db) and fail after two minutes, so a hang never holds the run.
# Paths reach a test through its environment, never its compile line: an absolute path there
# would make every test source a compiler-cache miss in each fresh checkout.
# The host database kit seeds one fixed day (VELTO_KIT_TODAY) in every test, so that no test
# depends on the clock's date and a run across midnight sees the same seed throughout.
set(VELTO_KIT_TODAY 2026-12-20)
function(velto_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Every test links the widgets, so that all of them share the precompiled Qt headers.
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets ${T_LIBS})
  velto_use_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTO_BINARY_DIR=${CMAKE_BINARY_DIR};VELTO_KIT_TODAY=${VELTO_KIT_TODAY};${T_ENV}"
    TIMEOUT 120)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_tests_properties(${name} PROPERTIES LABELS "${folder};${T_LABELS}")
endfunction()
