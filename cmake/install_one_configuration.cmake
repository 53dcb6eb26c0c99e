# Run at install time, before the library and its package are copied. One
# prefix holds one configuration: the library's file is libzelq_platform.so
# in every one, as Android loads it by that name. A configuration installed
# over another one replaces it and says so: the other's targets file and
# library go first, so that what the package says is the file it holds (an
# install skips a file whose time matches the one in place, and would keep
# the other configuration's library).
# Reads ZELQ_PACKAGE_DIR and ZELQ_LIBRARY_DIR (relative to the prefix, or
# absolute) and CMake's CMAKE_INSTALL_PREFIX and CMAKE_INSTALL_CONFIG_NAME.
foreach(zelq_dir ZELQ_PACKAGE_DIR ZELQ_LIBRARY_DIR)
  if(NOT IS_ABSOLUTE "${${zelq_dir}}")
    set(${zelq_dir} "${CMAKE_INSTALL_PREFIX}/${${zelq_dir}}")
  endif()
  set(${zelq_dir} "$ENV{DESTDIR}${${zelq_dir}}")
endforeach()
string(TOLOWER "${CMAKE_INSTALL_CONFIG_NAME}" zelq_config)
if(zelq_config STREQUAL "")
  set(zelq_config noconfig)
endif()
file(GLOB zelq_installed "${ZELQ_PACKAGE_DIR}/zelq_platformTargets-*.cmake")
foreach(zelq_targets IN LISTS zelq_installed)
  get_filename_component(zelq_name "${zelq_targets}" NAME)
  if(NOT zelq_name STREQUAL "zelq_platformTargets-${zelq_config}.cmake")
    message(WARNING "zelq_platform: one prefix holds one configuration. ${CMAKE_INSTALL_PREFIX} "
                    "held another (${zelq_name}), which this install of ${zelq_config} replaces; "
                    "install each configuration into a prefix of its own to keep both.")
    file(REMOVE "${zelq_targets}" "${ZELQ_LIBRARY_DIR}/libzelq_platform.so")
  endif()
endforeach()
