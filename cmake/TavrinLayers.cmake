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
            file(MAKE_DIRECTORY ${root})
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
