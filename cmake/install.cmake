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

# One prefix holds one configuration (cmake/install_one_configuration.cmake).
foreach(zelq_component Runtime Development)
  install(CODE "
    set(ZELQ_PACKAGE_DIR \"${ZELQ_CMAKE_DIR}\")
    set(ZELQ_LIBRARY_DIR \"${CMAKE_INSTALL_LIBDIR}\")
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

# The pkg-config file is written at install time, for the prefix really
# installed to (cmake --install --prefix may differ from the configured
# one), with plain absolute paths: pkgconf drops -I/usr/include and
# -L/usr/lib only when they are spelled that way. No Libs.private: there is
# no static library to link, so nothing of liblog is needed.
#
# The first pass fills in what is known now and keeps the install-time
# placeholders as they are.
foreach(zelq_pc_placeholder ZELQ_PC_PREFIX ZELQ_PC_LIBDIR ZELQ_PC_INCLUDEDIR)
  set(${zelq_pc_placeholder} "@${zelq_pc_placeholder}@")
endforeach()
configure_file(cmake/zelq_platform.pc.in ${PROJECT_BINARY_DIR}/zelq_platform.pc.in @ONLY)
install(CODE "
  set(ZELQ_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(ZELQ_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(ZELQ_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  foreach(zelq_pc_dir ZELQ_PC_LIBDIR ZELQ_PC_INCLUDEDIR)
    if(NOT IS_ABSOLUTE \"\${\${zelq_pc_dir}}\")
      set(\${zelq_pc_dir} \"\\\${prefix}/\${\${zelq_pc_dir}}\")
    endif()
  endforeach()
  set(zelq_pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/zelq_platform.pc\")
  message(STATUS \"Installing: \${zelq_pc_file}\")
  configure_file(\"${PROJECT_BINARY_DIR}/zelq_platform.pc.in\" \"\${zelq_pc_file}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${zelq_pc_file}\")
" COMPONENT Development)
