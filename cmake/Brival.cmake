# Helpers shared by every layer.
#
# Each layer is one static library whose sources are the .cpp files of its
# folders; a new file is picked up at the next build (CONFIGURE_DEPENDS).

# brival_library(NAME DIRS dir... [PUBLIC_INCLUDE dir...] [LINK lib...])
function(brival_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_INCLUDE;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # An empty layer still exists as a target so that others can link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDE})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# brival_tests(FOLDER LABEL LINK lib...)
# Every *_test.cpp in FOLDER becomes one test program, labelled LABEL, linking the shared
# test support (tests/support). Every test has a timeout (BRIVAL_TEST_TIMEOUT seconds).
#
# A test file states what its tests need with lines of the form
#   // ctest-label: NAME [GTEST_FILTER]
# giving the label NAME to all its tests, or to those the filter selects:
#   threads  - runs background threads (the ThreadSanitizer job runs these),
#   display  - needs an X server.
# The programs of tests labelled threads are built by the target `threads_tests`.
if(BRIVAL_SANITIZE OR BRIVAL_TSAN)
  set(brival_default_timeout 600)
else()
  set(brival_default_timeout 120)
endif()
set(BRIVAL_TEST_TIMEOUT ${brival_default_timeout} CACHE STRING "Seconds a test may run before CTest stops it")
# Discovers the tests of target that filter selects (all when empty) and gives them the labels
# and the timeout. The discovered tests get their properties from a script of our own, run
# after discovery: list-valued properties do not pass through gtest_discover_tests.
function(brival_discover target n filter labels)
  set(list_var "${target}_${n}_TESTS")
  set(filter_args)
  if(NOT filter STREQUAL "")
    set(filter_args TEST_FILTER "${filter}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    ${filter_args}
    TEST_LIST ${list_var}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Tests on the X server share its one pointer and keyboard: they take turns.
  set(lock "")
  if("display" IN_LIST labels)
    set(lock " RESOURCE_LOCK brival_x_server")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_${n}_properties.cmake")
  file(WRITE "${script}"
    "foreach(t IN LISTS ${list_var})\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${BRIVAL_TEST_TIMEOUT}${lock})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(brival_tests folder)
  cmake_parse_arguments(ARG "" "LABEL" "LINK" ${ARGN})
  if(NOT TARGET threads_tests)
    add_custom_target(threads_tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  # An area's own helpers, in ${folder}/support, join each of its programs.
  file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp")
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(target "${folder}_${stem}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} ${src} ${support})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                               ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support)
    target_link_libraries(${target} PRIVATE ${ARG_LINK} testsupport GTest::gtest GTest::gtest_main Threads::Threads)
    # The test's own source folder, for data files kept beside it.
    target_compile_definitions(${target} PRIVATE BRIVAL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}")

    set(labels ${ARG_LABEL})
    set(filtered)
    file(STRINGS ${src} markers REGEX "^// ctest-label: ")
    foreach(marker IN LISTS markers)
      string(REGEX REPLACE "^// ctest-label: +([A-Za-z0-9_]+) *(.*)$" "\\1;\\2" parts "${marker}")
      list(GET parts 0 label)
      list(GET parts 1 filter)
      if(filter STREQUAL "")
        list(APPEND labels ${label})
      else()
        list(APPEND filtered "${label}=${filter}")
      endif()
    endforeach()
    if("threads" IN_LIST labels OR filtered MATCHES "(^|;)threads=")
      add_dependencies(threads_tests ${target})
    endif()

    # The tests a filter selects get its label too; the rest are discovered without them.
    set(rest "")
    set(n 0)
    foreach(entry IN LISTS filtered)
      string(REGEX REPLACE "^([^=]*)=(.*)$" "\\1" label "${entry}")
      string(REGEX REPLACE "^([^=]*)=(.*)$" "\\2" filter "${entry}")
      math(EXPR n "${n} + 1")
      brival_discover(${target} ${n} "${filter}" "${labels};${label}")
      string(APPEND rest ":${filter}")
    endforeach()
    if(NOT rest STREQUAL "")
      string(SUBSTRING "${rest}" 1 -1 rest)
      set(rest "-${rest}")
    endif()
    brival_discover(${target} 0 "${rest}" "${labels}")
  endforeach()
endfunction()

# brival_resources(TARGET MANIFEST)
# Compiles the program's own resources (FindResourceA and the rest) into TARGET from a
# text manifest (format in tools/lib/restable.h), generated at build time by `restable`.
function(brival_resources target manifest)
  get_filename_component(manifest_abs ${manifest} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND restable ${manifest_abs} ${out}
    DEPENDS restable ${manifest_abs}
    COMMENT "Resource table of ${target}")
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE platform)
endfunction()

# brival_loads_components(TARGET)
# A program that loads component libraries (<Class>.qcm from the folder "components" beside
# it) exports its symbols, which the libraries use to register their classes.
function(brival_loads_components target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()
