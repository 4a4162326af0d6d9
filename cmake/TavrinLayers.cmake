# Includes run downward only, and the build holds to it. Every top-level
# folder is a layer whose headers are included from the repository root
# ("motion/MoverTick.h"). No target sees the whole tree: a folder's own
# targets see that folder, and whoever links one of them sees it too (and,
# through it, what it links publicly). So a file can include only from the
# folders its target links, and an include that runs upward (motion/ naming
# main_window/) finds no such file.
#
# Each layer's include root is a folder of the build tree holding one link
# to the source folder: <build>/layers/<folder>/<folder>.
#
# platform/ is a group of layers rather than one: each of its folders that
# holds code is a layer of its own (tavrin_layers_below), so platform/pointer/x11
# finds platform/browser/chromium no more than motion/ finds main_window/.

# tavrin_expose(<target> <folder>...): `target`, and what links it, see the
# headers of each folder.
function(tavrin_expose target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    elseif(type STREQUAL "EXECUTABLE")
        set(scope PRIVATE)
    else()
        set(scope PUBLIC)
    endif()
    foreach(folder ${ARGN})
        set(root ${CMAKE_BINARY_DIR}/layers/${folder})
        if(NOT EXISTS ${root}/${folder})
            get_filename_component(parent ${root}/${folder} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endif()
        target_include_directories(${target} ${scope} ${root})
    endforeach()
endfunction()

# tavrin_layer(<folder>): every library and program defined in the folder
# (and the folders below it) gets the folder's headers.
function(tavrin_layer folder)
    set(dirs ${CMAKE_SOURCE_DIR}/${folder})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type MATCHES "LIBRARY$|^EXECUTABLE$")
                tavrin_expose(${target} ${folder})
            endif()
        endforeach()
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
    endwhile()
endfunction()

# tavrin_layers_below(<folder>): every folder below `folder` whose CMake file
# defines a library or program is a layer of its own: its targets get that
# folder's headers, and only those. A folder's include root holds its
# subfolders too, so a folder with code has no folders with code below it;
# one that only groups others (platform/pointer/) holds none itself.
function(tavrin_layers_below folder)
    set(dirs ${CMAKE_SOURCE_DIR}/${folder})
    set(layers)
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        file(RELATIVE_PATH layer ${CMAKE_SOURCE_DIR} ${dir})
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type MATCHES "LIBRARY$|^EXECUTABLE$")
                tavrin_expose(${target} ${layer})
                list(APPEND layers ${layer})
            endif()
        endforeach()
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
    endwhile()
    list(REMOVE_DUPLICATES layers)
    foreach(outer ${layers})
        foreach(inner ${layers})
            string(FIND "${inner}" "${outer}/" at)
            if(at EQUAL 0)
                message(FATAL_ERROR "${outer} holds code and so does ${inner} below it: "
                                    "${outer}'s targets would see ${inner} without linking it")
            endif()
        endforeach()
    endforeach()
endfunction()
