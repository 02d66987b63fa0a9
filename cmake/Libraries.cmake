# The three libraries. Every source under its folder belongs to it, so a new file needs no edit here.

file(GLOB_RECURSE DALVEX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
add_library(dalvex SHARED ${DALVEX_SOURCES})
target_include_directories(dalvex
  PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${CMAKE_SOURCE_DIR}/src ${TCL_INCLUDE_DIR})
target_compile_definitions(dalvex PRIVATE DALVEX_BUILDING)
target_link_libraries(dalvex PRIVATE JPEG::JPEG m)
target_link_options(dalvex PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
set_target_properties(dalvex PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map)

file(GLOB_RECURSE VANDREL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fetch/*.cpp)
if(NOT VANDREL_SOURCES)
  set(VANDREL_SOURCES ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
endif()
add_library(vandrel SHARED ${VANDREL_SOURCES})
target_include_directories(vandrel
  PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${CMAKE_SOURCE_DIR}/fetch)
target_compile_definitions(vandrel PRIVATE VANDREL_BUILDING)
target_link_libraries(vandrel PUBLIC dalvex PRIVATE PkgConfig::LIBMD)
target_link_options(vandrel PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
set_target_properties(vandrel PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

file(GLOB_RECURSE PLIXOVEM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bridge/*.cpp)
if(NOT PLIXOVEM_SOURCES)
  set(PLIXOVEM_SOURCES ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
endif()
add_library(plixovem SHARED ${PLIXOVEM_SOURCES})
target_include_directories(plixovem
  PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${CMAKE_SOURCE_DIR}/bridge ${TCL_INCLUDE_DIR})
target_compile_definitions(plixovem PRIVATE PLIXOVEM_BUILDING)
target_link_options(plixovem PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
set_target_properties(plixovem PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
