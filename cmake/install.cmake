# Installs the header, the library and the files that find it: a CMake
# package (find_package(zelq_platform CONFIG) gives zelq::platform) and a
# pkg-config file (zelq_platform.pc).
include(CMakePackageConfigHelpers)

set(ZELQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zelq_platform)

set_target_properties(zelq_platform PROPERTIES EXPORT_NAME platform)
install(TARGETS zelq_platform EXPORT zelq_platformTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/zelq_platform.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zelq_platformTargets NAMESPACE zelq:: DESTINATION ${ZELQ_CMAKE_DIR})

configure_package_config_file(cmake/zelq_platformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zelq_platformConfig.cmake INSTALL_DESTINATION ${ZELQ_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zelq_platformConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zelq_platformConfig.cmake
              ${PROJECT_BINARY_DIR}/zelq_platformConfigVersion.cmake
        DESTINATION ${ZELQ_CMAKE_DIR})

# The log library is a private dependency: clients never call it, but a
# static link of everything would need it.
if(ZELQ_CHOSEN_LOG_SINK STREQUAL "liblog")
  get_filename_component(zelq_liblog_dir ${ZELQ_LIBLOG_LIBRARY} DIRECTORY)
  set(ZELQ_PC_LIBS_PRIVATE "-L${zelq_liblog_dir} -llog")
else()
  set(ZELQ_PC_LIBS_PRIVATE "")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELQ_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(ZELQ_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZELQ_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZELQ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# Relative to the .pc file itself, so the installed tree can be moved (and
# `cmake --install --prefix` to elsewhere gives a working file).
file(RELATIVE_PATH ZELQ_PC_PREFIX_FROM_PCFILEDIR
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZELQ_PC_PREFIX_FROM_PCFILEDIR "${ZELQ_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(cmake/zelq_platform.pc.in ${PROJECT_BINARY_DIR}/zelq_platform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelq_platform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
