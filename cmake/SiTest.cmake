# One helper registers every test suite with the environment the suites need.
find_package(GTest REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

# si_add_suite(NAME FOLDER [GUI])
# Builds every *.cpp under FOLDER into one GoogleTest program and registers it
# with CTest. GUI suites get a QApplication on the offscreen platform.
function(si_add_suite name folder)
  cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE si_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE si_test_main_core)
  endif()
  add_dependencies(${name} sheetintake-cli)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SI_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    TIMEOUT 1200)
endfunction()
