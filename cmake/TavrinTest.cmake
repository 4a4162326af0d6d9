# tavrin_add_test(NAME <name> LABEL unit|gui|x11|browser|wayland SOURCES ... LIBS ...
#                 [SCREENS <offscreen configuration file>] [PRIVATE_BUS] [ENV VAR=value ...])
# One QtTest executable registered with CTest and labelled by what it needs:
#   unit    nothing
#   gui     Qt widgets on the offscreen platform (its screens as SCREENS
#           describes, else its one 800 x 800 screen)
#   x11     a real X server on $DISPLAY (the test script starts Xvfb)
#   browser a real Chromium (and an X server with a window manager)
#   wayland headless Wayland sessions (the test script starts mutter and sway)
# PRIVATE_BUS runs it under dbus-run-session, on a session bus of its own that
# starts no installed service on demand (tests/support/private-bus.conf).
function(tavrin_add_test)
    cmake_parse_arguments(T "PRIVATE_BUS" "NAME;LABEL;TIMEOUT;SCREENS" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    if(T_PRIVATE_BUS)
        add_test(NAME ${T_NAME}
                 COMMAND dbus-run-session
                         --config-file=${CMAKE_SOURCE_DIR}/tests/support/private-bus.conf --
                         $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(env "TAVRIN_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${T_ENV})
    if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "unit")
        if(T_SCREENS)
            list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${T_SCREENS}")
        else()
            list(APPEND env "QT_QPA_PLATFORM=offscreen")
        endif()
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                                              ENVIRONMENT "${env}")
    # The x11 and browser tests share the one virtual X desktop: they show,
    # hide, place and close windows, press keys and move the pointer, and
    # some read the server's idle time. Two at once would see each other's
    # windows come and go and each other's input, so they take it in turn.
    if(T_LABEL STREQUAL "browser" OR T_LABEL STREQUAL "x11")
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x_desktop)
    endif()
endfunction()
