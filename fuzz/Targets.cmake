# The harnesses, shared by the fuzz build (fuzz/CMakeLists.txt, with libFuzzer) and the
# test build (tests/CMakeLists.txt, which replays seeds and past findings through them).
set(RAVLIN_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(RAVLIN_FUZZ_TARGETS zip storage stream ini codepage compound version parsers zelplatform
    ftp font fields config glyph services serial unirender records dib scsi text configobjects
    events wire clips network wiredisplay edit multicolumn
    menus commandstores
    x11events dockstates scripts exportrecords scriptexport scriptrender mcdraw scdocument imports)
list(APPEND RAVLIN_FUZZ_TARGETS mcimport)
list(APPEND RAVLIN_FUZZ_TARGETS paragraphs)
list(APPEND RAVLIN_FUZZ_TARGETS netregistry)
list(APPEND RAVLIN_FUZZ_TARGETS uesdefaults)
list(APPEND RAVLIN_FUZZ_TARGETS rastertext)

set(RAVLIN_FUZZ_SOURCES_zip ZipFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_storage StorageFilesFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_stream StreamFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_ini IniFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_codepage CodePageFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_compound CompoundFileFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_version VersionFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_parsers ParsersFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_zelplatform ZelPlatformFuzzer.cpp)
# Client and server in sources of their own: the system's socket names and the POSIX ones
# do not mix.
set(RAVLIN_FUZZ_SOURCES_ftp ftp/FtpClientFuzzer.cpp ftp/FtpFuzzServer.cpp)
set(RAVLIN_FUZZ_SOURCES_font font_fuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_fields fields/FieldsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_config config/ConfigFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_glyph GlyphFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_records records/RecordsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_services ServicesFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_serial SerialFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_unirender UniRenderFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_rastertext RasterTextFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_dib DibFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_scsi ScsiFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_text text/TextFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_configobjects configobjects/ConfigObjectsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_clips clips/ClipsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_events events/EventsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_wire wire/WireFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_network network/NetworkFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_edit EditFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_menus MenuFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_commandstores CommandStoresFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_dockstates DockStatesFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_wiredisplay wiredisplay/WireDisplayFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_scriptrender scriptrender/ScriptRenderFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_multicolumn multicolumn/MultiColumnFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_mcdraw mcdraw/MCDrawFuzzer.cpp)
list(APPEND RAVLIN_FUZZ_TARGETS mcsearch)
set(RAVLIN_FUZZ_SOURCES_mcsearch mcsearch/MCSearchFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_scripts scripts/ScriptsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_exportrecords exportrecords/ExportRecordsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_scriptexport scriptexport/ScriptExportFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_scdocument scdocument/SingleColumnDocumentFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_imports imports/ImportTargetsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_mcimport mcimport/MCImportFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_paragraphs paragraphs/ParagraphsFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_netregistry netregistry/NetRegistryFuzzer.cpp)
set(RAVLIN_FUZZ_SOURCES_uesdefaults uesdefaults/UESDefaultsFuzzer.cpp)
# The X11 display's reading of the server's events, built from the display's own source.
set(RAVLIN_FUZZ_SOURCES_x11events X11EventsFuzzer.cpp ../platform/display/x11/X11Events.cpp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RAVLIN_FUZZ_GSF REQUIRED IMPORTED_TARGET libgsf-1)

# Makes the executable <prefix><target> of one harness; extra sources (a replay driver)
# may follow.
function(ravlin_fuzz_target target prefix)
    list(TRANSFORM RAVLIN_FUZZ_SOURCES_${target} PREPEND ${RAVLIN_FUZZ_DIR}/ OUTPUT_VARIABLE sources)
    add_executable(${prefix}${target} ${sources} ${ARGN})
    target_compile_features(${prefix}${target} PRIVATE cxx_std_20)
    target_include_directories(${prefix}${target} PRIVATE ${RAVLIN_FUZZ_DIR})
    target_link_libraries(${prefix}${target} PRIVATE tavrel)
    if(target STREQUAL "compound")
        target_link_libraries(${prefix}${target} PRIVATE PkgConfig::RAVLIN_FUZZ_GSF)
    endif()
    if(target STREQUAL "fields" OR target STREQUAL "config" OR target STREQUAL "records" OR
       target STREQUAL "text" OR target STREQUAL "configobjects" OR
       target STREQUAL "events" OR target STREQUAL "wire" OR
       target STREQUAL "clips" OR target STREQUAL "network" OR
       target STREQUAL "wiredisplay" OR target STREQUAL "multicolumn" OR
       target STREQUAL "scripts" OR target STREQUAL "exportrecords" OR
       target STREQUAL "scriptexport" OR target STREQUAL "scriptrender" OR
       target STREQUAL "mcdraw" OR
       target STREQUAL "scdocument" OR target STREQUAL "imports" OR
       target STREQUAL "netregistry")
        target_link_libraries(${prefix}${target} PRIVATE kolvane)
    endif()
    if(target STREQUAL "mcimport")
        target_link_libraries(${prefix}${target} PRIVATE kolvane)
    endif()
    if(target STREQUAL "paragraphs")
        target_link_libraries(${prefix}${target} PRIVATE kolvane)
    endif()
    if(target STREQUAL "uesdefaults" OR target STREQUAL "mcsearch")
        target_link_libraries(${prefix}${target} PRIVATE kolvane)
    endif()
    if(target STREQUAL "x11events")
        target_include_directories(${prefix}${target} PRIVATE ${RAVLIN_FUZZ_DIR}/../platform/src)
    endif()
    if(target STREQUAL "font")
        target_link_libraries(${prefix}${target} PRIVATE ostrel)
        target_compile_definitions(${prefix}${target} PRIVATE
            ZELPLATFORM_PATH="$<TARGET_FILE:zelplatform>")
        add_dependencies(${prefix}${target} zelplatform)
    endif()
    if(target STREQUAL "zelplatform")
        target_link_libraries(${prefix}${target} PRIVATE ostrel)
        target_compile_definitions(${prefix}${target} PRIVATE
            ZEL_PLATFORM_LIBRARY="$<TARGET_FILE:zelplatform>")
        add_dependencies(${prefix}${target} zelplatform)
    endif()
endfunction()
