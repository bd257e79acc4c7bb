# Helpers shared by every folder.

# tvx_glob_sources(<var> <dir>): the .cpp files of one folder (not its tests/).
function(tvx_glob_sources var dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${_src} PARENT_SCOPE)
endfunction()

# tvx_add_tests(<name> LIBS <libs...> [SOURCES <extra...>] [TIMEOUT s]):
# one GoogleTest program per folder from tests/*.cpp, run by CTest with its own
# working directory build/bin (where every program and helper program lands).
# Every case makes its own session (TempSession), so cases run side by side.
function(tvx_add_tests name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/core/tests/support)
  # Helper programs of the tests: tests/progs/<name>.cc becomes program <name>.
  file(GLOB _progs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/progs/*.cc)
  foreach(_p IN LISTS _progs)
    get_filename_component(_pn ${_p} NAME_WE)
    add_executable(${_pn} ${_p})
    target_link_libraries(${_pn} PRIVATE ${T_LIBS})
    target_include_directories(${_pn} PRIVATE ${CMAKE_SOURCE_DIR}/platform/core/tests/support)
    add_dependencies(${name} ${_pn})
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
