# libFuzzer targets for the readers of outside input (fuzz/*.cpp), built with clang when DALVEX_FUZZ is on (the
# `fuzz` preset; scripts/fuzz builds and runs them). Each target links static copies of the libraries built with
# the fuzzer's coverage and the sanitizers, so that it calls the real readers, internals included. The other
# presets build none of this and need no clang.
option(DALVEX_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
if(NOT DALVEX_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "DALVEX_FUZZ needs clang: configure with `cmake --preset fuzz`")
endif()

set(DALVEX_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)

# A static copy of a library's sources: instrumented for coverage, not yet linked with the fuzzer's main. CI
# builds the libraries with GCC; a warning only clang gives in them is shown here but does not stop the fuzzers.
function(add_fuzz_library name folder define)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR}/${folder})
  target_compile_definitions(${name} PRIVATE ${define})
  target_compile_options(${name} PRIVATE ${DALVEX_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link -Wno-error)
endfunction()

add_fuzz_library(dalvex_fuzzing src DALVEX_BUILDING)
target_include_directories(dalvex_fuzzing PRIVATE ${TCL_INCLUDE_DIR})
target_link_libraries(dalvex_fuzzing PUBLIC JPEG::JPEG m ${TCL_LIBRARY})
add_fuzz_library(vandrel_fuzzing fetch VANDREL_BUILDING)
target_link_libraries(vandrel_fuzzing PUBLIC dalvex_fuzzing PkgConfig::LIBMD)

file(GLOB FUZZ_HARNESS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/harness/harness.cpp)
add_library(dalvex_fuzzhost STATIC EXCLUDE_FROM_ALL ${FUZZ_HARNESS})
target_include_directories(dalvex_fuzzhost PUBLIC ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/src ${TCL_INCLUDE_DIR})
target_compile_options(dalvex_fuzzhost PRIVATE ${DALVEX_FUZZ_SANITIZERS})
target_link_libraries(dalvex_fuzzhost PUBLIC dalvex_fuzzing)

# The targets that read network replies get a scripted peer in place of the connection (fuzz/harness/network.h).
set(FUZZ_NETWORK_TARGETS http ftp)
set(FUZZ_WRAPPED_NAMES _ZN7vandrel10NetConnectEPKcj _ZN7vandrel14NetPeerAddressEi)

add_custom_target(fuzzers)
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(source ${FUZZ_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${source})
  target_compile_options(fuzz_${name} PRIVATE ${DALVEX_FUZZ_SANITIZERS} -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE ${DALVEX_FUZZ_SANITIZERS} -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE dalvex_fuzzhost vandrel_fuzzing)
  if(name IN_LIST FUZZ_NETWORK_TARGETS)
    target_sources(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/harness/network.cpp)
    foreach(wrapped ${FUZZ_WRAPPED_NAMES})
      target_link_options(fuzz_${name} PRIVATE -Wl,--wrap=${wrapped})
    endforeach()
  endif()
  add_dependencies(fuzzers fuzz_${name})
endforeach()
