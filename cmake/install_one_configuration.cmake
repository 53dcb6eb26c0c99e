# Run at install time, before the library and its package are copied, to
# keep README.md's rule that one prefix holds one configuration. It can
# hold no more: the library's file is libzelq_platform.so in every
# configuration (the header's version paragraph says why).
# - A whole install removes the other configuration's targets file and
#   library first, so that the package names the file it holds. (An install
#   skips a file whose time matches the one in place, and would keep the
#   other's library.)
# - A single component would leave the package naming a library that is not
#   there, or the library without its package, so it stops before anything
#   is copied.
# The Runtime component, which has no targets file, leaves a note of its
# configuration beside the package (zelq_platformLibrary-CONFIG.txt), which
# the next install reads.
# Reads ZELQ_PACKAGE_DIR and ZELQ_LIBRARY_DIR (relative to the prefix, or
# absolute), ZELQ_COMPONENT, and CMake's CMAKE_INSTALL_PREFIX and
# CMAKE_INSTALL_CONFIG_NAME.
foreach(zelq_dir ZELQ_PACKAGE_DIR ZELQ_LIBRARY_DIR)
  if(NOT IS_ABSOLUTE "${${zelq_dir}}")
    set(${zelq_dir} "${CMAKE_INSTALL_PREFIX}/${${zelq_dir}}")
  endif()
  set(${zelq_dir}_INSTALLED "${${zelq_dir}}")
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
  if(NOT zelq_other STREQUAL zelq_config AND CMAKE_INSTALL_COMPONENT)
    message(FATAL_ERROR "zelq_platform: ${CMAKE_INSTALL_PREFIX} holds the ${zelq_other} "
                        "configuration (${zelq_name}); installing only the "
                        "${CMAKE_INSTALL_COMPONENT} component of ${zelq_config} would mix the "
                        "two, so nothing was installed. Install ${zelq_config} whole (without "
                        "--component), or into a prefix of its own.")
  elseif(NOT zelq_other STREQUAL zelq_config)
    message(WARNING "zelq_platform: one prefix holds one configuration. ${CMAKE_INSTALL_PREFIX} "
                    "held another (${zelq_name}), which this install of ${zelq_config} replaces; "
                    "install each configuration into a prefix of its own to keep both.")
    file(REMOVE "${zelq_record}" "${ZELQ_LIBRARY_DIR}/libzelq_platform.so")
  endif()
endforeach()
if(ZELQ_COMPONENT STREQUAL "Runtime")
  set(zelq_note "zelq_platformLibrary-${zelq_config}.txt")
  file(WRITE "${ZELQ_PACKAGE_DIR}/${zelq_note}"
       "libzelq_platform.so here is the ${zelq_config} configuration's.\n")
  # Listed in install_manifest.txt like every installed file: where it will
  # be, without DESTDIR.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ZELQ_PACKAGE_DIR_INSTALLED}/${zelq_note}")
endif()
