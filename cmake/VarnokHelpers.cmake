# Adds every direct subdirectory that holds a CMakeLists.txt, in name order.
function(varnok_add_all_subdirs)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# varnok_gtest(NAME SOURCES src... LIBS lib... [LABELS label...] [SERIAL] [CLERK])
# One GoogleTest executable, registered with CTest test by test, run on the offscreen platform.
# CLERK: its tests run in the clerk's language, as the windows do.
function(varnok_gtest name)
    cmake_parse_arguments(ARG "SERIAL;CLERK" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    if(ARG_CLERK)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/clerk/clerklanguage.cpp)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnok_testsupport GTest::gtest GTest::gmock)
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    set(serial FALSE)
    if(ARG_SERIAL)
        set(serial TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial}
                   ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# varnok_window_module(NAME FORMS_LIBRARY [SOURCES file...]): a window's module NAME.so, a
# shared library whose one exported symbol is ShowForm (module/exports.map).
function(varnok_window_module name forms)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(NOT sources)
        set(sources showform.cpp)
    endif()
    set(map ${PROJECT_SOURCE_DIR}/module/exports.map)
    add_library(${name} SHARED ${sources})
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
    varnok_layer_target(${name} LAYER module LINK ${forms})
    target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
