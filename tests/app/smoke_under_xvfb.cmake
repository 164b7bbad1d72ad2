# Runs ZEMBRA's acceptance run on a virtual X server (the xcb platform, as on a desktop) and
# checks that neither the data folder of the environment nor the one on the command line was
# made: the run works on a throw-away folder of its own.
# Expects XVFB_RUN, ZEMBRA, EVIDENCE and UNTOUCHED (a folder that must not appear).
file(REMOVE_RECURSE "${EVIDENCE}" "${UNTOUCHED}")
set(ENV{QT_QPA_PLATFORM} xcb)
set(ENV{KORVA_DATA_DIR} "${UNTOUCHED}/environment")
execute_process(
    COMMAND "${XVFB_RUN}" -a "${ZEMBRA}" --data-dir "${UNTOUCHED}/command-line"
            --smoke-test "${EVIDENCE}"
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
