# Runs lupdate over the window's sources into a copy of the translation file: the copy must come
# out unchanged, and lupdate must not stumble over a text (it then files it under a wrong name).
# Arguments: LUPDATE, TS, SOURCES and OPTIONS (lists), INCLUDE (where the headers are), WORK (a
# scratch folder).
file(MAKE_DIRECTORY "${WORK}")
set(copy "${WORK}/current.ts")
configure_file("${TS}" "${copy}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" -I "${INCLUDE}" ${SOURCES} ${OPTIONS} -ts "${copy}"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE complained)
if(NOT result EQUAL 0 OR NOT complained STREQUAL "")
  message(FATAL_ERROR "lupdate failed (${result}):\n${complained}")
endif()
file(READ "${TS}" before)
file(READ "${copy}" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "${TS} is behind the code: build the target zelbrin_app_lupdate and translate "
                      "the new texts.\n${said}")
endif()
