# Run at install time, before the library and its package are copied. One
# prefix holds one configuration: the library's file is libzelq_platform.so
# in every one, as Android loads it by that name. A configuration installed
# over another one replaces it and says so: the other's targets file and
# library go first, so that what the package says is the file it holds (an
# install skips a file whose time matches the one in place, and would keep
# the other configuration's library).
# The Runtime component, which has no targets file, leaves a note of its
# configuration beside the package (zelq_platformLibrary-CONFIG.txt), so
# that components of two configurations never mix without a word.
# Reads ZELQ_PACKAGE_DIR and ZELQ_LIBRARY_DIR (relative to the prefix, or
# absolute), ZELQ_COMPONENT, and CMake's CMAKE_INSTALL_PREFIX and
# CMAKE_INSTALL_CONFIG_NAME.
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
file(GLOB zelq_installed "${ZELQ_PACKAGE_DIR}/zelq_platformTargets-*.cmake"
                         "${ZELQ_PACKAGE_DIR}/zelq_platformLibrary-*.txt")
foreach(zelq_record IN LISTS zelq_installed)
  get_filename_component(zelq_name "${zelq_record}" NAME)
  string(REGEX REPLACE "^zelq_platform[A-Za-z]+-(.*)\\.[a-z]+$" "\\1" zelq_other "${zelq_name}")
  if(NOT zelq_other STREQUAL zelq_config)
    message(WARNING "zelq_platform: one prefix holds one configuration. ${CMAKE_INSTALL_PREFIX} "
                    "held another (${zelq_name}), which this install of ${zelq_config} replaces; "
                    "install each configuration into a prefix of its own to keep both.")
    file(REMOVE "${zelq_record}" "${ZELQ_LIBRARY_DIR}/libzelq_platform.so")
  endif()
endforeach()
if(ZELQ_COMPONENT STREQUAL "Runtime")
  set(zelq_note "${ZELQ_PACKAGE_DIR}/zelq_platformLibrary-${zelq_config}.txt")
  file(WRITE "${zelq_note}" "libzelq_platform.so here is the ${zelq_config} configuration's.\n")
  # Listed in install_manifest.txt like every installed file.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zelq_note}")
endif()
