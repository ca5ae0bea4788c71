# ravlin_add_library(<name> [DIRECT_CALLS] EXPORT_MACRO <macro> [LINK <targets...>]
#                    [PRIVATE_LINK <targets...>])
#
# Builds lib<name>.so from every source under <name>/src, with the public headers under
# <name>/include. Symbols are hidden unless marked with the library's export macro, which
# is defined as "exporting" while the library itself is compiled.
# DIRECT_CALLS: the library's calls to its own exported functions go to them directly, and
# may be inlined, for a library none of whose functions is meant to be replaced from
# outside it. (Not the platform layer, whose surface check reads the calls its own data
# makes through its exported names.)
function(ravlin_add_library name)
    cmake_parse_arguments(ARG "DIRECT_CALLS" "EXPORT_MACRO" "LINK;PRIVATE_LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_MACRO}_BUILDING=1)
    if(ARG_DIRECT_CALLS)
        target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    endif()
    if(ARG_LINK)
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
    endif()
    if(ARG_PRIVATE_LINK)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
    endif()
    if(RAVLIN_PRECOMPILE_HEADERS)
        target_precompile_headers(${name} PRIVATE <algorithm> <cstring> <memory> <mutex>
            <string> <vector>)
    endif()
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
    install(TARGETS ${name} EXPORT RavlinTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# ravlin_add_resources(<target> <folder>)
#
# Compiles the string table <folder>/strings.txt into <target>. Each line is
# "<id><TAB><NAME><TAB><text>": the id is decimal, the name an upper-case identifier
# beginning with IDS_ (unique in the table), the text written with C escapes (\n, \r, \t,
# \\, \"); lines that begin with '#' and empty lines are ignored. For example:
#
#     4129	IDS_REGISTRY_CREATE_KEY_FAILED	Failed attempting to create a registry key.
#
# The table registers itself under the target's name when the library is loaded. The
# names come to the library's own sources (not to its users) in the generated header
# <Target>Strings.h ("TavrelStrings.h" for tavrel), as "inline constexpr UINT IDS_... =
# <id>;", and the code uses those names instead of bare ids or constants of its own.
function(ravlin_add_resources target folder)
    set(table ${folder}/strings.txt)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_strings.cpp)
    string(SUBSTRING ${target} 0 1 first)
    string(SUBSTRING ${target} 1 -1 rest)
    string(TOUPPER ${first} first)
    set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/include)
    set(header ${header_dir}/${first}${rest}Strings.h)
    ravlin_raw_resource_arguments_(${folder} rawArgs rawFiles)
    add_custom_command(OUTPUT ${out} ${header}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir}
        COMMAND rcgen ${table} ${out} ${target} ${header} ${rawArgs}
        DEPENDS rcgen ${table} ${rawFiles}
        COMMENT "Compiling the string table of ${target}")
    target_sources(${target} PRIVATE ${out} ${header})
    target_include_directories(${target} PRIVATE ${header_dir})
    if(EXISTS ${folder}/version.txt)
        ravlin_add_version_record(${target} ${folder}/version.txt)
    endif()
endfunction()

# ---- Raw resources ----
# Every file <folder>/raw/<type>/<name> is compiled into the module's table of raw
# resources, found by scLoadResource under that type and name. ravlin_add_resources takes
# them along; ravlin_compile_raw_resources(<target> <module> <folder>) compiles a folder's
# raw resources alone into <target>, as the table g_<module>Resources.
function(ravlin_raw_resource_arguments_ folder argsVar filesVar)
    file(GLOB raws CONFIGURE_DEPENDS ${folder}/raw/*/*)
    set(args)
    foreach(raw ${raws})
        get_filename_component(name ${raw} NAME)
        get_filename_component(typeDir ${raw} DIRECTORY)
        get_filename_component(type ${typeDir} NAME)
        list(APPEND args --raw ${type} ${name} ${raw})
    endforeach()
    # Bitmaps: <folder>/bitmaps/<id>.bmp (or <id>-<label>.bmp), decoded into pixels.
    file(GLOB bitmaps CONFIGURE_DEPENDS ${folder}/bitmaps/*.bmp)
    foreach(bitmap ${bitmaps})
        get_filename_component(base ${bitmap} NAME_WE)
        string(REGEX MATCH "^[0-9]+" id ${base})
        if(NOT id)
            message(FATAL_ERROR "Bitmap ${bitmap} is not named by its id")
        endif()
        list(APPEND args --bitmap ${id} ${bitmap})
    endforeach()
    # Cursors: <folder>/cursors/<id>-<hot x>-<hot y>[-<label>].bmp; icons:
    # <folder>/icons/<id>[-<label>].bmp; 32-bit files keep their alpha.
    file(GLOB cursors CONFIGURE_DEPENDS ${folder}/cursors/*.bmp)
    foreach(cursor ${cursors})
        get_filename_component(base ${cursor} NAME_WE)
        if(NOT base MATCHES "^([0-9]+)-([0-9]+)-([0-9]+)")
            message(FATAL_ERROR "Cursor ${cursor} is not named <id>-<hot x>-<hot y>")
        endif()
        list(APPEND args --cursor ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${cursor})
    endforeach()
    file(GLOB icons CONFIGURE_DEPENDS ${folder}/icons/*.bmp)
    foreach(icon ${icons})
        get_filename_component(base ${icon} NAME_WE)
        string(REGEX MATCH "^[0-9]+" id ${base})
        if(NOT id)
            message(FATAL_ERROR "Icon ${icon} is not named by its id")
        endif()
        list(APPEND args --icon ${id} ${icon})
    endforeach()
    # Menus and accelerator tables as text: <folder>/menus/<id or name>.txt and
    # <folder>/accelerators/<id or name>.txt (the forms are described in rcgen).
    file(GLOB menus CONFIGURE_DEPENDS ${folder}/menus/*.txt)
    foreach(menu ${menus})
        get_filename_component(name ${menu} NAME_WE)
        list(APPEND args --menu ${name} ${menu})
    endforeach()
    file(GLOB accelerators CONFIGURE_DEPENDS ${folder}/accelerators/*.txt)
    foreach(table ${accelerators})
        get_filename_component(name ${table} NAME_WE)
        list(APPEND args --accelerators ${name} ${table})
    endforeach()
    # Dialog templates: <folder>/dialogs/*.dlg (the format is in tools/rcgen/rcgen.cpp).
    file(GLOB dialogs CONFIGURE_DEPENDS ${folder}/dialogs/*.dlg)
    foreach(dialog ${dialogs})
        list(APPEND args --dialog ${dialog})
    endforeach()
    set(${argsVar} ${args} PARENT_SCOPE)
    set(${filesVar} ${raws} ${bitmaps} ${cursors} ${icons} ${menus} ${accelerators} ${dialogs} PARENT_SCOPE)
endfunction()

function(ravlin_compile_raw_resources target module folder)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${module}_strings.cpp)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/generated/${module}_unused.h)
    ravlin_raw_resource_arguments_(${folder} rawArgs rawFiles)
    add_custom_command(OUTPUT ${out}
        COMMAND rcgen - ${out} ${module} ${header} ${rawArgs}
        DEPENDS rcgen ${rawFiles}
        COMMENT "Compiling the raw resources of ${module}")
    target_sources(${target} PRIVATE ${out})
endfunction()
# ---- End of raw resources ----

# ravlin_add_version_record(<target> <version.txt>)
#
# Puts the module's version record (lines "<name><TAB><value>") into the library, where
# the platform's version-information calls read it by the library's path.
function(ravlin_add_version_record target record)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_version.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND rcgen --version ${record} ${out} ${target}
        DEPENDS rcgen ${record}
        COMMENT "Compiling the version record of ${target}")
    target_sources(${target} PRIVATE ${out})
endfunction()
