# Run by the install step of the packaged build: records, for the current user, the folder the
# programs were installed to, as the installer of the Windows build does in the registry. A
# later installation to another folder replaces the record, so a copy still running from the
# old folder can tell that it is a leftover.
#   cmake -DAPP_ID=<id> -DLOCATION=<folder> -P write_uninstall_record.cmake
if(NOT APP_ID OR NOT LOCATION)
    message(FATAL_ERROR "APP_ID and LOCATION are required.")
endif()
if(DEFINED ENV{XDG_DATA_HOME} AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
    set(base "$ENV{XDG_DATA_HOME}")
else()
    set(base "$ENV{HOME}/.local/share")
endif()
file(WRITE "${base}/KORVA/uninstall/${APP_ID}_is1" "InstallLocation=${LOCATION}\n")
