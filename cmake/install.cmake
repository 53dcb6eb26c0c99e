# Installs the library (component Runtime) and what building against it
# needs (component Development): the header, a CMake package
# (find_package(zelq_platform CONFIG) gives zelq::platform) and a
# pkg-config file (zelq_platform.pc); the licence goes with the runtime.
include(CMakePackageConfigHelpers)

set(ZELQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zelq_platform)

set_target_properties(zelq_platform PROPERTIES EXPORT_NAME platform)
if(TARGET zelq::liblog)
  set(ZELQ_PACKAGE_NEEDS_LIBLOG TRUE)
else()
  set(ZELQ_PACKAGE_NEEDS_LIBLOG FALSE)
endif()

# One prefix holds one configuration (README.md; how:
# cmake/install_one_configuration.cmake).
foreach(zelq_component Runtime Development)
  install(CODE "
    set(ZELQ_PACKAGE_DIR \"${ZELQ_CMAKE_DIR}\")
    set(ZELQ_LIBRARY_DIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(ZELQ_COMPONENT ${zelq_component})
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_one_configuration.cmake\")
  " COMPONENT ${zelq_component})
endforeach()
install(TARGETS zelq_platform EXPORT zelq_platformTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zelq_platform
        COMPONENT Runtime)
install(FILES include/zelq_platform.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)
install(EXPORT zelq_platformTargets NAMESPACE zelq:: DESTINATION ${ZELQ_CMAKE_DIR}
        COMPONENT Development)

configure_package_config_file(cmake/zelq_platformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zelq_platformConfig.cmake INSTALL_DESTINATION ${ZELQ_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zelq_platformConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zelq_platformConfig.cmake
              ${PROJECT_BINARY_DIR}/zelq_platformConfigVersion.cmake
        DESTINATION ${ZELQ_CMAKE_DIR} COMPONENT Development)

# The pkg-config file is relocatable: its prefix is the folder that the
# file's own folder (${pcfiledir}, which pkgconf and pkg-config both
# define) lies in, so a prefix that is moved, or staged with DESTDIR and
# read with PKG_CONFIG_SYSROOT_DIR, still names its own folders. Only an
# absolute CMAKE_INSTALL_LIBDIR or INCLUDEDIR is written as it is. No
# Libs.private: there is no static library to link, so nothing of liblog
# is needed.
set(ZELQ_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
set(ZELQ_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELQ_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  # From <prefix>/<libdir>/pkgconfig up to <prefix>: one ".." per folder.
  string(REGEX REPLACE "[^/]+" ".." zelq_pc_up "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  set(ZELQ_PC_PREFIX "\${pcfiledir}/${zelq_pc_up}")
  set(ZELQ_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZELQ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/zelq_platform.pc.in ${PROJECT_BINARY_DIR}/zelq_platform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelq_platform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
