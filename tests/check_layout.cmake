# Includes go downwards only: the domain (core/, backup/, notify/, diagnostics/) includes nothing from app/,
# ui/ or reports/; ui/ and reports/ include nothing from app/. The report dialogs in reports/
# use the widget kit; the drawing and export files cannot, as their library has no widgets.
# Run as a script:
#   cmake -DROOT=<source folder> -P check_layout.cmake
if(NOT ROOT)
    message(FATAL_ERROR "ROOT names the source folder.")
endif()

# Each rule: a folder, then the folders its files must not include from.
set(rules "core=app|ui|reports" "backup=app|ui|reports" "notify=app|ui|reports"
    "diagnostics=app|ui|reports" "ui=app"
    "reports=app")
set(faults "")
foreach(rule IN LISTS rules)
    string(REPLACE "=" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        foreach(line IN LISTS lines)
            string(APPEND faults "  ${name}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the layout:\n${faults}")
endif()
