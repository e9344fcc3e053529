# Runs a command and passes only when it exits with EXPECTED_STATUS and its output (standard
# output and error together) matches EXPECTED_OUTPUT. A crash or another failure does not pass.
#   cmake -DEXPECTED_STATUS=1 -DEXPECTED_OUTPUT=regex -P expect_outcome.cmake -- command args...
set(command)
set(collecting OFF)
foreach(index RANGE ${CMAKE_ARGC})
  if(collecting AND DEFINED CMAKE_ARGV${index})
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif("${CMAKE_ARGV${index}}" STREQUAL "--")
    set(collecting ON)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXPECTED_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECTED_OUTPUT}':\n${out}${err}")
endif()
