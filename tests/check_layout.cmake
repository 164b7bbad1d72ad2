# Includes go downwards only: app/ -> ui/ -> reports/, import/ and the domain (core/, backup/,
# notify/, diagnostics/). The domain includes nothing from above it; reports/ and import/
# include nothing from app/ or ui/ (their windows live in ui/reports/ and ui/import/).
# Run as a script:
#   cmake -DROOT=<source folder> -P check_layout.cmake
if(NOT ROOT)
    message(FATAL_ERROR "ROOT names the source folder.")
endif()

# Each rule: a folder, then the folders its files must not include from.
set(rules "core=app|ui|reports|import" "backup=app|ui|reports|import"
    "notify=app|ui|reports|import" "diagnostics=app|ui|reports|import" "ui=app"
    "reports=app|ui" "import=app|ui")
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
