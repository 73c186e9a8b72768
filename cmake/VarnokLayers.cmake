# The layers of the source tree and the arrows between them.
#
# A layer is a folder of the source root (data, settings, documents, forms/count...). Each
# layer has an include root of its own in the build tree, holding only a link to its folder, so
# `#include "settings/profile.h"` resolves only in a library that uses the settings layer: a
# library sees its own layer and the layers it links, nothing else of the source root. The
# rules below say which layers a layer may link; configuring fails on an arrow they do not
# allow, and on Qt's widget modules in a layer that may have no widgets.

# varnok_layer_rule(LAYER [USES layer...] [WIDGETS])
function(varnok_layer_rule layer)
    cmake_parse_arguments(ARG "WIDGETS" "" "USES" ${ARGN})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_USES_${layer} ${ARG_USES})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_WIDGETS_${layer} ${ARG_WIDGETS})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_RULE_${layer} TRUE)
    set_property(GLOBAL APPEND PROPERTY VARNOK_LAYERS ${layer})
endfunction()

varnok_layer_rule(base)
varnok_layer_rule(data USES base)
varnok_layer_rule(settings USES base data)
varnok_layer_rule(schema USES base data)
# Each folder of documents/ and forms/ is a layer: siblings never see each other. What every
# count document shares is documents/core, below the others.
varnok_layer_rule(documents/core USES base data settings)
varnok_layer_rule(documents/count USES base data settings documents/core)
varnok_layer_rule(documents/results USES base data settings documents/core)
varnok_layer_rule(documents/plan USES base data settings documents/core documents/count)
varnok_layer_rule(platform USES base data settings WIDGETS)
varnok_layer_rule(forms/base USES base data settings documents/core documents/count documents/results platform WIDGETS)
varnok_layer_rule(forms/search USES base data settings documents/core documents/count documents/results platform
                  forms/base WIDGETS)
varnok_layer_rule(forms/count USES base data settings documents/core documents/count documents/results platform
                  forms/base forms/search WIDGETS)
varnok_layer_rule(forms/results USES base data settings documents/core documents/count documents/results platform
                  forms/base forms/search WIDGETS)
varnok_layer_rule(forms/plan USES base data settings documents/core documents/count documents/results documents/plan
                  platform forms/base WIDGETS)
varnok_layer_rule(module USES base data settings documents/core documents/count documents/results documents/plan
                  platform
                  forms/base forms/count forms/plan forms/results forms/search WIDGETS)
varnok_layer_rule(terminal USES base data settings platform WIDGETS)
varnok_layer_rule(host USES base data settings platform WIDGETS)
varnok_layer_rule(report USES base data settings schema documents/core documents/count documents/results platform
                  forms/base WIDGETS)
varnok_layer_rule(tools/hostkit USES base data settings schema)
varnok_layer_rule(tools/cdstool USES base data)

# The include root of `layer`, made on first use: <build>/layers/<layer>/<layer> links to the
# layer's folder.
function(varnok_layer_include_root layer out)
    set(root ${PROJECT_BINARY_DIR}/layers/${layer})
    if(NOT EXISTS ${root}/${layer})
        get_filename_component(parent ${root}/${layer} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# varnok_layer_library(NAME LAYER layer [SUBDIRS dir...] [SOURCES file...] LINK target...)
# A static library of the layer: the .cpp and .h files of this folder (and of the named
# subfolders), or the SOURCES given (with their headers, for moc). It sees its own layer's include root; LINK names what it uses, and
# each of our libraries there must belong to this layer or to one its rule allows.
function(varnok_layer_library name)
    cmake_parse_arguments(ARG "" "LAYER" "SUBDIRS;SOURCES;LINK" ${ARGN})
    get_property(known GLOBAL PROPERTY VARNOK_LAYER_RULE_${ARG_LAYER})
    if(NOT known)
        message(FATAL_ERROR "${name}: the layer '${ARG_LAYER}' has no rule in cmake/VarnokLayers.cmake")
    endif()
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
        foreach(sub IN LISTS ARG_SUBDIRS)
            file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp
                                             ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
            list(APPEND sources ${more})
        endforeach()
    endif()
    varnok_layer_include_root(${ARG_LAYER} root)
    # Headers stay among the sources: moc finds its classes there.
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|qrc)$")
    if(compiled)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${root})
    target_link_libraries(${name} ${scope} ${ARG_LINK})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_OF_${name} ${ARG_LAYER})
    set_property(GLOBAL APPEND PROPERTY VARNOK_LAYER_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_LINKS_${name} ${ARG_LINK})
endfunction()

# varnok_layer_target(TARGET LAYER layer LINK target...)
# A program or module of a layer, made with add_executable or add_library: it gets the layer's
# include root and links LINK PRIVATE, checked as a library's links are.
function(varnok_layer_target name)
    cmake_parse_arguments(ARG "" "LAYER" "LINK" ${ARGN})
    varnok_layer_include_root(${ARG_LAYER} root)
    target_include_directories(${name} PRIVATE ${root})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_OF_${name} ${ARG_LAYER})
    set_property(GLOBAL APPEND PROPERTY VARNOK_LAYER_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY VARNOK_LAYER_LINKS_${name} ${ARG_LINK})
endfunction()

# Run once at the end of the configuration, when every library is known.
function(varnok_check_layers)
    # A library's links reach its users too, so a layer may use what its layers use.
    get_property(layers GLOBAL PROPERTY VARNOK_LAYERS)
    foreach(layer IN LISTS layers)
        get_property(uses GLOBAL PROPERTY VARNOK_LAYER_USES_${layer})
        foreach(used IN LISTS uses)
            get_property(further GLOBAL PROPERTY VARNOK_LAYER_USES_${used})
            foreach(f IN LISTS further)
                if(NOT f IN_LIST uses)
                    message(FATAL_ERROR "The layer ${layer} uses ${used}, which uses ${f}: ${layer} must allow ${f} too")
                endif()
            endforeach()
        endforeach()
    endforeach()
    get_property(libraries GLOBAL PROPERTY VARNOK_LAYER_LIBRARIES)
    foreach(lib IN LISTS libraries)
        get_property(layer GLOBAL PROPERTY VARNOK_LAYER_OF_${lib})
        get_property(allowed GLOBAL PROPERTY VARNOK_LAYER_USES_${layer})
        get_property(widgets GLOBAL PROPERTY VARNOK_LAYER_WIDGETS_${layer})
        get_property(links GLOBAL PROPERTY VARNOK_LAYER_LINKS_${lib})
        foreach(dep IN LISTS links)
            if(dep MATCHES "^Qt6::(Widgets|Gui|PrintSupport)$" AND NOT widgets)
                message(FATAL_ERROR "${lib} (layer ${layer}) links ${dep}: the layer ${layer} has no widgets")
            endif()
            get_property(dep_layer GLOBAL PROPERTY VARNOK_LAYER_OF_${dep})
            if(dep_layer AND NOT dep_layer STREQUAL layer AND NOT dep_layer IN_LIST allowed)
                message(FATAL_ERROR "${lib} (layer ${layer}) links ${dep} (layer ${dep_layer}): "
                                    "the layer ${layer} may use only: ${allowed}")
            endif()
        endforeach()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL varnok_check_layers)
