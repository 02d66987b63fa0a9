# The three libraries. Every source under its folder belongs to it, so a new file needs no edit here.

# A shared library of the sources under `folder`, built with `define`, exporting the plain C interface only.
function(add_project_library name folder define)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} SHARED ${sources})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${CMAKE_SOURCE_DIR}/${folder})
  target_compile_definitions(${name} PRIVATE ${define})
  target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map)
endfunction()

add_project_library(dalvex src DALVEX_BUILDING)
target_include_directories(dalvex PRIVATE ${TCL_INCLUDE_DIR})
target_link_libraries(dalvex PRIVATE JPEG::JPEG m)

add_project_library(vandrel fetch VANDREL_BUILDING)
target_link_libraries(vandrel PUBLIC dalvex PRIVATE PkgConfig::LIBMD)

add_project_library(plixovem bridge PLIXOVEM_BUILDING)
target_include_directories(plixovem PRIVATE ${TCL_INCLUDE_DIR})
