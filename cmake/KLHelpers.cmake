# Build helpers shared by every folder of the project.

# Qt headers are the bulk of every translation unit, and a precompiled header
# of them weighs over a hundred megabytes: one, made with the fewest
# definitions (Qt Core's alone), is shared by every library and test. A
# translation unit may define more (QT_NETWORK_LIB and the like), since Qt
# Core's headers never test them; one defining fewer could not use it.
function(kl_shared_pch target)
  if(NOT TARGET kl_pch)
    add_library(kl_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_libraries(kl_pch PRIVATE Qt5::Core)
    target_precompile_headers(kl_pch PRIVATE <QtCore/QtCore>)
  endif()
  target_precompile_headers(${target} REUSE_FROM kl_pch)
endfunction()

option(KL_UNITY_BUILD "Compile each library's sources in batches" ON)

# A library's include folder holds links to its own headers only, under their
# paths relative to src/, so that an include names the same path everywhere
# while a library sees nothing but its own headers and those of the libraries
# it links. A header of a library above is then no longer found: an upward
# include fails to build instead of passing unnoticed.
function(kl_header_tree name)
  set(tree ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
    get_filename_component(folder ${tree}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${tree}/${relative} SYMBOLIC)
  endforeach()
endfunction()

# kl_library(<name> [DIRS <dir>...] [FILES <file>...] [EXCLUDE <regex>] LIBS <lib>...)
# A static library made of every source under the given folders and of the
# single files named (both relative to src/). A folder may be shared by
# several libraries: each takes the files the others exclude.
function(kl_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;FILES;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  foreach(file IN LISTS ARG_FILES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  kl_header_tree(${name} ${headers})
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    # A folder group not built yet, or one of interfaces and plain data only:
    # its name already links, so that the libraries above it need no change
    # when it arrives.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${CMAKE_BINARY_DIR}/include/${name})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include/${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kl_shared_pch(${name})
  # A CI machine may have two cores: compiling the small sources of one
  # library in batches parses the Qt headers once per batch, not per class.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KL_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 12)
endfunction()

# kl_add_qtests(LIBS <lib>... [ONLY|EXCLUDE <regex>] [TIMEOUT <s>]
#               [LABELS <l>...] [FIXTURES <f>...] [ENV <k=v>...])
# One QtTest executable per tst_*.cpp (and bench_*.cpp, a benchmark that prints
# its figures) under the calling folder, each registered with CTest. A folder
# whose tests link different libraries registers them in groups: a group takes
# the tests whose names match ONLY, or those that do not match EXCLUDE.
# A benchmark is registered twice: under its own name in its short form
# (CBenchSize), which only checks that it works, and as <name>_full with the
# label benchmark, on its full sizes, for the figures.
set(KL_BENCHMARK_TIMEOUT 3600 CACHE STRING "Time-out of a benchmark on its full sizes, in seconds")
function(kl_add_qtests)
  cmake_parse_arguments(ARG "" "TIMEOUT;ONLY;EXCLUDE" "LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
  if(ARG_ONLY)
    list(FILTER tests INCLUDE REGEX "/(${ARG_ONLY})\\.cpp$")
  endif()
  if(ARG_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "/(${ARG_EXCLUDE})\\.cpp$")
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;KL_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};KL_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
  foreach(src IN LISTS tests)
    get_filename_component(test ${src} NAME_WE)
    add_executable(${test} ${src})
    target_link_libraries(${test} PRIVATE ${ARG_LIBS} kl_testlib Qt5::Test)
    kl_shared_pch(${test})
    set(registered ${test})
    add_test(NAME ${test} COMMAND ${test})
    if(test MATCHES "^bench_")
      add_test(NAME ${test}_full COMMAND ${test})
      list(APPEND registered ${test}_full)
      # The test library's own limit per function must not end a long measurement first.
      math(EXPR function_ms "${KL_BENCHMARK_TIMEOUT} * 1000")
      set_tests_properties(${test}_full PROPERTIES TIMEOUT ${KL_BENCHMARK_TIMEOUT}
                           ENVIRONMENT "${environment};QTEST_FUNCTION_TIMEOUT=${function_ms}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment};KL_BENCH_SHORT=1")
      set(labels ${ARG_LABELS} benchmark)
      set_tests_properties(${test}_full PROPERTIES LABELS "${labels}")
      # The full run measures: it runs alone, not beside the other tests.
      set_tests_properties(${test}_full PROPERTIES RUN_SERIAL ON)
    else()
      set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
    endif()
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_FIXTURES)
      set_tests_properties(${registered} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
  endforeach()
endfunction()
