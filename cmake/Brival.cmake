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
# test support (tests/support).
function(brival_tests folder)
  cmake_parse_arguments(ARG "" "LABEL" "LINK" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  # An area's own helpers, in FOLDER/support.
  file(GLOB area_support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp")
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(target "${folder}_${stem}")
    string(REPLACE "/" "_" target "${target}")
    add_executable(${target} ${src} ${area_support})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support)
    target_link_libraries(${target} PRIVATE ${ARG_LINK} testsupport GTest::gtest GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABEL}"
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
