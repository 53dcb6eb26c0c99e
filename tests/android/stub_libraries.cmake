# The stub libraries an app links against, made from bionic's map files as
# the NDK makes its own: for one ABI and API level, a library that defines
# every symbol an app may use there, each in the version node it belongs
# to, and nothing an app may not use.
#
# What a map file's tags mean (the README of the folder of map files): an
# architecture name limits a node or a symbol to those architectures;
# introduced=N (introduced-<arch>=N for one architecture) is the first API
# level that has it; versioned=N is the first level at which it carries its
# node's version, and below that it is defined without one; var marks a
# variable and weak a weak definition. Nodes named *_PRIVATE or *_PLATFORM,
# and anything tagged platform-only, apex, llndk, systemapi or vndk, are not
# for apps and are left out.

set(zelq_android_arches arm arm64 x86 x86_64 riscv64)
set(zelq_not_for_apps platform-only apex llndk systemapi vndk)

# zelq_read_map_file(FILE PREFIX): reads a map file into PREFIX_nodes (the
# version nodes in order), PREFIX_<node>_tags, PREFIX_<node>_base and
# PREFIX_<node>_symbols, whose items are NAME or NAME=TAG,TAG.
function(zelq_read_map_file file prefix)
  file(STRINGS "${file}" lines)
  set(nodes "")
  set(node "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]+" "" line "${line}")
    set(tags "")
    if(line MATCHES "#(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" tags)
      string(REGEX REPLACE "[ \t]+" "," tags "${tags}")
    endif()
    string(REGEX REPLACE "[ \t]*#.*$" "" line "${line}")
    if(line STREQUAL "" OR line MATCHES "^(global|local):$")
      continue()
    endif()
    if(line MATCHES "^([A-Za-z0-9_]+)[ \t]*{$")
      set(node "${CMAKE_MATCH_1}")
      list(APPEND nodes "${node}")
      set(${prefix}_${node}_tags "${tags}" PARENT_SCOPE)
      set(${node}_symbols "")
    elseif(line MATCHES "^}[ \t]*([A-Za-z0-9_]*)[ \t]*;$")
      set(${prefix}_${node}_base "${CMAKE_MATCH_1}" PARENT_SCOPE)
      set(${prefix}_${node}_symbols "${${node}_symbols}" PARENT_SCOPE)
      set(node "")
    elseif(line MATCHES "^([A-Za-z0-9_]+);$" AND node)
      if(tags)
        list(APPEND ${node}_symbols "${CMAKE_MATCH_1}=${tags}")
      else()
        list(APPEND ${node}_symbols "${CMAKE_MATCH_1}")
      endif()
    elseif(NOT line STREQUAL "*;")
      message(FATAL_ERROR "${file}: a line the stub maker does not read: ${line}")
    endif()
  endforeach()
  set(${prefix}_nodes "${nodes}" PARENT_SCOPE)
endfunction()

# zelq_tags_allow(TAGS ARCH API RESULT): whether a node or a symbol with
# these tags (comma-separated) exists for apps on ARCH at API.
function(zelq_tags_allow tags arch api result)
  string(REPLACE "," ";" tags "${tags}")
  set(arches "")
  set(introduced 0)
  set(introduced_here "")
  foreach(tag IN LISTS tags)
    if(tag IN_LIST zelq_not_for_apps)
      set(${result} FALSE PARENT_SCOPE)
      return()
    elseif(tag IN_LIST zelq_android_arches)
      list(APPEND arches ${tag})
    elseif(tag MATCHES "^introduced=([0-9]+)$")
      set(introduced ${CMAKE_MATCH_1})
    elseif(tag MATCHES "^introduced-${arch}=([0-9]+)$")
      set(introduced_here ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT introduced_here STREQUAL "")
    set(introduced ${introduced_here})
  endif()
  if((arches AND NOT arch IN_LIST arches) OR introduced GREATER api)
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# zelq_tags_versioned(TAGS API RESULT): whether a symbol or node carries its
# version at API (versioned=N).
function(zelq_tags_versioned tags api result)
  set(${result} TRUE PARENT_SCOPE)
  if(tags MATCHES "(^|,)versioned=([0-9]+)(,|$)" AND api LESS CMAKE_MATCH_2)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zelq_write_stub_source(PREFIX ARCH API SOURCE SCRIPT): the C source that
# defines the stub's symbols and the version script that gives them their
# nodes, for the map file read under PREFIX.
function(zelq_write_stub_source prefix arch api source script)
  set(code "")
  set(versions "")
  set(written "")
  foreach(node IN LISTS ${prefix}_nodes)
    set(node_tags "${${prefix}_${node}_tags}")
    if(node MATCHES "_(PRIVATE|PLATFORM)$")
      continue()
    endif()
    zelq_tags_allow("${node_tags}" ${arch} ${api} node_allowed)
    if(NOT node_allowed)
      continue()
    endif()
    zelq_tags_versioned("${node_tags}" ${api} node_versioned)
    set(listed "")
    foreach(item IN LISTS ${prefix}_${node}_symbols)
      string(REGEX REPLACE "=.*" "" name "${item}")
      set(tags "")
      if(item MATCHES "=(.*)$")
        set(tags "${CMAKE_MATCH_1}")
      endif()
      zelq_tags_allow("${tags}" ${arch} ${api} allowed)
      if(NOT allowed)
        continue()
      endif()
      set(weak "")
      if(tags MATCHES "(^|,)weak(,|$)")
        set(weak "__attribute__((weak)) ")
      endif()
      if(tags MATCHES "(^|,)var(,|$)")
        string(APPEND code "${weak}int ${name} = 0;\n")
      else()
        string(APPEND code "${weak}void ${name}(void) {}\n")
      endif()
      zelq_tags_versioned("${tags}" ${api} versioned)
      if(versioned)
        string(APPEND listed "    ${name};\n")
      endif()
    endforeach()
    # A node whose symbols all go unversioned at this level is left out of
    # the script, as the NDK's stubs leave it.
    if(node_versioned AND NOT listed STREQUAL "")
      # A node inherits only from one the script holds.
      set(base "${${prefix}_${node}_base}")
      if(base AND base IN_LIST written)
        set(base " ${base}")
      else()
        set(base "")
      endif()
      string(APPEND versions "${node} {\n  global:\n${listed}}${base};\n")
      list(APPEND written ${node})
    endif()
  endforeach()
  file(WRITE "${source}" "${code}")
  file(WRITE "${script}" "${versions}")
endfunction()
