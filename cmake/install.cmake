# What `cmake --install` puts where: the programs, the definition files (found by the installed
# program beside itself, as in the build tree), and the library as a package for CMake
# (find_package(orvex), target orvex::orvex) and for pkg-config (orvex.pc).
include(CMakePackageConfigHelpers)

set(ORVEX_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvex)
set(ORVEX_PC_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS orvex orvex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/efuse_defs/ DESTINATION ${ORVEX_DEFS_INSTALL_DIR})

install(TARGETS orvex_core EXPORT orvexTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/orvex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT orvexTargets NAMESPACE orvex:: DESTINATION ${ORVEX_CMAKE_INSTALL_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/orvexConfig.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/orvexConfig.cmake
    INSTALL_DESTINATION ${ORVEX_CMAKE_INSTALL_DIR}
    PATH_VARS ORVEX_DEFS_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/orvexConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/orvexConfig.cmake
              ${CMAKE_BINARY_DIR}/cmake/orvexConfigVersion.cmake
    DESTINATION ${ORVEX_CMAKE_INSTALL_DIR})

# The .pc file finds its prefix from its own place, so the installed tree can be moved.
file(RELATIVE_PATH ORVEX_PC_TO_PREFIX /${ORVEX_PC_INSTALL_DIR} /)
configure_file(${CMAKE_SOURCE_DIR}/cmake/orvex.pc.in ${CMAKE_BINARY_DIR}/cmake/orvex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/orvex.pc DESTINATION ${ORVEX_PC_INSTALL_DIR})
