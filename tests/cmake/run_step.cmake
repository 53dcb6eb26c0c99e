# run(WHAT COMMAND...): runs one step of a test script, stops the script
# naming WHAT with the step's output when it fails, and leaves its output
# in run_output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
