# Runs one QtTest program under Wine and prints its log. A Windows console program's QtTest log
# reaches a console only, not a pipe, so the log goes to a file that is printed afterwards.
#   cmake -DWINE=... -DTEST=...exe -DLOG=file -P RunQtTestUnderWine.cmake
execute_process(COMMAND ${WINE} ${TEST} -o ${LOG},txt RESULT_VARIABLE status)
if(EXISTS ${LOG})
  file(READ ${LOG} text)
  message("${text}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST}: status ${status}")
endif()
