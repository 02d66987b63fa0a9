# Installed tree: versioned libraries, headers, a CMake package and pkg-config files.
include(CMakePackageConfigHelpers)

install(TARGETS dalvex vandrel plixovem EXPORT dalvexTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT dalvexTargets NAMESPACE dalvex:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dalvex)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/dalvexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/dalvexConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dalvex)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/dalvexConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/dalvexConfig.cmake ${CMAKE_BINARY_DIR}/dalvexConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dalvex)
# The pkg-config files find the prefix from their own place, so the installed tree can be moved.
file(RELATIVE_PATH PC_RELATIVE_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" PC_RELATIVE_PREFIX "${PC_RELATIVE_PREFIX}")
foreach(lib dalvex vandrel plixovem)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${lib}.pc.in ${CMAKE_BINARY_DIR}/${lib}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
