# Runs ZEMBRA's acceptance run on a virtual X server (the xcb platform, as on a desktop) with a
# notification area (trayer), so that the step of the tray program runs too, and checks that
# neither the data folder of the environment nor the one on the command line was made: the run
# works on a throw-away folder of its own.
# Expects XVFB_RUN, TRAYER, ZEMBRA, EVIDENCE and UNTOUCHED (a folder that must not appear).
file(REMOVE_RECURSE "${EVIDENCE}" "${UNTOUCHED}")
set(ENV{QT_QPA_PLATFORM} xcb)
set(ENV{KORVA_DATA_DIR} "${UNTOUCHED}/environment")
# The tray comes up first and goes when the run ends; the run's own status is the result.
set(with_tray [=[
"$0" --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
sleep 1
"$@"
status=$?
kill "$tray"
exit "$status"
]=])
execute_process(
    COMMAND "${XVFB_RUN}" -a sh -c "${with_tray}" "${TRAYER}" "${ZEMBRA}"
            --data-dir "${UNTOUCHED}/command-line" --smoke-test "${EVIDENCE}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The acceptance run ended with ${status}; see ${EVIDENCE}/results.tsv")
endif()
if(EXISTS "${UNTOUCHED}")
    message(FATAL_ERROR "The acceptance run made a data folder outside its own: ${UNTOUCHED}")
endif()
if(NOT EXISTS "${EVIDENCE}/results.tsv" OR NOT EXISTS "${EVIDENCE}/summary.txt")
    message(FATAL_ERROR "The acceptance run left no results in ${EVIDENCE}")
endif()
file(STRINGS "${EVIDENCE}/results.tsv" tray_line REGEX "^tray_agent\t")
if(NOT tray_line MATCHES "^tray_agent\tpassed\t")
    message(FATAL_ERROR "The tray program's step did not pass beside a notification area: ${tray_line}")
endif()
