# Compiler warnings for the project's own targets. ZELQ_WERROR (on in CI)
# turns them into errors; third-party code is built without them.
function(zelq_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wformat=2 -Werror=format-security
    $<$<COMPILE_LANGUAGE:CXX>:-Wmissing-declarations>
    $<$<COMPILE_LANGUAGE:C>:-Wmissing-prototypes>)
  if(ZELQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
