# ZELQ_SANITIZE is a list of sanitizers ("address;undefined" or "thread")
# applied to everything built in the tree, GoogleTest included, so that
# TSan sees every synchronisation. The first report ends the process.
if(ZELQ_SANITIZE)
  list(JOIN ZELQ_SANITIZE "," zelq_sanitizers)
  add_compile_options(-fsanitize=${zelq_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=${zelq_sanitizers})
  unset(zelq_sanitizers)
endif()
