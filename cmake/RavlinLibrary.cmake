# ravlin_add_library(<name> EXPORT_MACRO <macro> [LINK <targets...>] [PRIVATE_LINK <targets...>])
#
# Builds lib<name>.so from every source under <name>/src, with the public headers under
# <name>/include. Symbols are hidden unless marked with the library's export macro, which
# is defined as "exporting" while the library itself is compiled.
function(ravlin_add_library name)
    cmake_parse_arguments(ARG "" "EXPORT_MACRO" "LINK;PRIVATE_LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_MACRO}_BUILDING=1)
    if(ARG_LINK)
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
    endif()
    if(ARG_PRIVATE_LINK)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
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
# "<id><TAB><text>", the text written with C escapes (\n, \r, \t, \\, \"); lines that
# begin with '#' and empty lines are ignored. The table registers itself under the
# target's name when the library is loaded. Raw resources (see below) come along.
function(ravlin_add_resources target folder)
    ravlin_compile_resources_(${target} ${target} ${folder}/strings.txt ${folder})
    if(EXISTS ${folder}/version.txt)
        ravlin_add_version_record(${target} ${folder}/version.txt)
    endif()
endfunction()

# ravlin_compile_raw_resources(<target> <module> <folder>)
#
# Compiles the raw resources of <folder> alone into <target>, as the module table
# g_<module>Resources: every file <folder>/raw/<type>/<name>, found by scLoadResource
# under that type and name.
function(ravlin_compile_raw_resources target module folder)
    ravlin_compile_resources_(${target} ${module} - ${folder})
endfunction()

function(ravlin_compile_resources_ target module table folder)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${module}_strings.cpp)
    file(GLOB raws CONFIGURE_DEPENDS ${folder}/raw/*/*)
    set(rawArgs)
    foreach(raw ${raws})
        get_filename_component(name ${raw} NAME)
        get_filename_component(typeDir ${raw} DIRECTORY)
        get_filename_component(type ${typeDir} NAME)
        list(APPEND rawArgs --raw ${type} ${name} ${raw})
    endforeach()
    set(depends rcgen ${raws})
    if(NOT table STREQUAL "-")
        list(APPEND depends ${table})
    endif()
    add_custom_command(OUTPUT ${out}
        COMMAND rcgen ${table} ${out} ${module} ${rawArgs}
        DEPENDS ${depends}
        COMMENT "Compiling the resources of ${module}")
    target_sources(${target} PRIVATE ${out})
endfunction()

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
