# Fails when a product source includes a header of a folder above its own.
#
#   cmake -DROOT=<source root> -P IncludeLayers.cmake
#
# The layers, from the bottom. A file may include headers of its own folder
# and of every layer below it; folders of one layer (separated by "|") stand
# side by side and may not include each other. A header is found by its file
# name, which is unique among the product's headers.
set(LAYERS
    "Platform"
    "Software"
    "DeviceServices"
    "SnapvaleModel"
    "Simulator"
    "Application"
    "Interface/Widgets"
    "Interface/Browsing|Interface/Feedback"
    "Interface/Main"
    "Tools/Cli|Tools/Gallery|Tools/SimDevice")

if(NOT ROOT)
    message(FATAL_ERROR "ROOT (the source root) is not set")
endif()

# The layer index and folder of a path relative to ROOT; -1 for a path of no
# layer.
function(layer_of path out_index out_folder)
    set(index 0)
    foreach(layer IN LISTS LAYERS)
        string(REPLACE "|" ";" folders "${layer}")
        foreach(folder IN LISTS folders)
            string(FIND "${path}" "${folder}/" at)
            if(at EQUAL 0)
                set(${out_index} ${index} PARENT_SCOPE)
                set(${out_folder} ${folder} PARENT_SCOPE)
                return()
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out_index} -1 PARENT_SCOPE)
    set(${out_folder} "" PARENT_SCOPE)
endfunction()

set(sources)
foreach(layer IN LISTS LAYERS)
    string(REPLACE "|" ";" folders "${layer}")
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
endforeach()
if(NOT sources)
    message(FATAL_ERROR "no sources below ${ROOT}")
endif()

# Where each header lives.
foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
        get_filename_component(name "${source}" NAME)
        if(DEFINED "header_${name}")
            message(FATAL_ERROR "two headers are named ${name}: ${header_${name}} and ${source}")
        endif()
        set("header_${name}" "${source}")
    endif()
endforeach()

set(count 0)
foreach(source IN LISTS sources)
    layer_of("${source}" from_index from_folder)
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        get_filename_component(name "${included}" NAME)
        if(NOT DEFINED "header_${name}")
            continue() # generated (ui, moc) or from a library
        endif()
        set(target "${header_${name}}")
        layer_of("${target}" to_index to_folder)
        if(to_index GREATER from_index OR (to_index EQUAL from_index AND NOT to_folder STREQUAL from_folder))
            message(SEND_ERROR "${source} includes ${target}, which is not below ${from_folder}")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(count GREATER 0)
    message(FATAL_ERROR "${count} includes point up or sideways (${checked} files checked)")
endif()
message(STATUS "include layering: ${checked} files, every include points down")
