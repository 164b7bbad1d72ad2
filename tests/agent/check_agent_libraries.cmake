# The tray program loads only what it uses: none of the libraries of the main program's
# charts, printing, report and import windows or Excel files.
# Run as a script:
#   cmake -DREADELF=<readelf> -DAGENT=<KORVA_Cari_Reminder> -P check_agent_libraries.cmake
if(NOT READELF OR NOT AGENT)
    message(FATAL_ERROR "READELF names readelf, AGENT the tray program.")
endif()

execute_process(COMMAND "${READELF}" --dynamic "${AGENT}"
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${AGENT}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
if(NOT needed)
    message(FATAL_ERROR "No shared library listed for ${AGENT}: not a dynamic program?")
endif()

set(faults "")
foreach(entry IN LISTS needed)
    if(entry MATCHES "(Qt6Charts|Qt6PrintSupport|Qt6OpenGL|Qt6Test|xlsxwriter|minizip)")
        string(APPEND faults "  ${entry}\n")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "The tray program needs libraries of the main program:\n${faults}")
endif()
