# Includes go downwards only: app/ -> ui/ -> reports/, import/ and the domain (core/, backup/,
# notify/, diagnostics/). The domain includes nothing from above it; reports/ and import/
# include nothing from app/ or ui/ (their windows live in ui/reports/ and ui/import/). The tray
# program (agent/) stands beside app/: it includes nothing from app/, reports/ or import/, and
# of ui/ only the widget kit that both programs link (library zembra_kit).
# Run as a script:
#   cmake -DROOT=<source folder> -P check_layout.cmake
if(NOT ROOT)
    message(FATAL_ERROR "ROOT names the source folder.")
endif()

# Each rule: a folder, then the folders its files must not include from.
set(rules "core=app|ui|reports|import" "backup=app|ui|reports|import"
    "notify=app|ui|reports|import" "diagnostics=app|ui|reports|import" "ui=app"
    "reports=app|ui" "import=app|ui" "agent=app|reports|import")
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

# The kit's units: ui/ files directly in that folder, except those of the main program. The
# kit itself and the tray program include nothing else of ui/.
set(kit "branding|clickable_card|dates|form_dialog|modal|money_input|summary_money_label|table")
string(APPEND kit "|theme|translations|typography|widgets")
file(GLOB_RECURSE sources "${ROOT}/agent/*.h" "${ROOT}/agent/*.cpp")
file(GLOB kit_sources "${ROOT}/ui/*.h" "${ROOT}/ui/*.cpp")
list(FILTER kit_sources INCLUDE REGEX "/ui/(${kit})\\.(h|cpp)$")
foreach(source IN LISTS sources kit_sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]ui/")
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "[\"<]ui/(${kit})\\.h[\">]")
            string(APPEND faults "  ${name}: ${line} (not of the widget kit)\n")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the layout:\n${faults}")
endif()
