# Project-wide warning set: strict for our own code only.
set(KELVRA_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports -Wrestrict on ordinary std::string concatenation (a false positive of
# that release), which would fail every Release build; only that warning, only
# for GCC 12.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KELVRA_WARNINGS -Wno-restrict)
endif()

# kelvra_module(<target> [DEPS <targets>...])
# One static library per source folder; every .cpp below the folder belongs to it,
# so adding a file needs no CMake edit.
function(kelvra_module target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose code has not been written yet still links as a dependency.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KELVRA_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kelvra_test(<name> DEPS <targets>...)
# One test program per tests/ folder, built from every .cpp in it.
function(kelvra_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(test_${name} PRIVATE ${KELVRA_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE
    KELVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELVRA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KELVRA_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    KELVRA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
