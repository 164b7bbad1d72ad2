# The assets folder that every program and GUI test finds beside its executable:
# artwork and the reminder sound painted by tools/artwork, and the four Liberation Sans faces.
# Include this file (or add the assets directory first) before calling zembra_copy_assets.
include_guard(GLOBAL)

# Files of the assets folder, relative to it.
function(zembra_asset_files out)
    set(${out}
        zembra-icon.png
        zembra-wordmark.png
        zembra.ico
        reminder-notification.wav
        fonts/LiberationSans-Regular.ttf
        fonts/LiberationSans-Bold.ttf
        fonts/LiberationSans-Italic.ttf
        fonts/LiberationSans-BoldItalic.ttf
        PARENT_SCOPE)
endfunction()

# Where the build assembles the folder once, before it is copied beside each executable.
set(ZEMBRA_ASSET_STAGE "${ZEMBRA_BINARY_DIR}/assets/stage" CACHE INTERNAL "")

# zembra_copy_assets(<target>): keeps an up-to-date `assets` folder beside the target's
# executable. Call it in the directory that defines the target. Several targets that share
# an output folder share one copy step.
function(zembra_copy_assets target)
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
        set(dir "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    file(RELATIVE_PATH relative "${ZEMBRA_BINARY_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "zembra_assets_in_${relative}" copy_target)
    if(NOT TARGET ${copy_target})
        zembra_asset_files(files)
        set(inputs)
        set(outputs)
        foreach(file IN LISTS files)
            list(APPEND inputs "${ZEMBRA_ASSET_STAGE}/${file}")
            list(APPEND outputs "${dir}/assets/${file}")
        endforeach()
        add_custom_command(OUTPUT ${outputs}
            COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZEMBRA_ASSET_STAGE}" "${dir}/assets"
            DEPENDS ${inputs}
            COMMENT "Copying the assets folder to ${relative}"
            VERBATIM)
        add_custom_target(${copy_target} DEPENDS ${outputs})
        add_dependencies(${copy_target} zembra_assets)
    endif()
    add_dependencies(${target} ${copy_target})
endfunction()
