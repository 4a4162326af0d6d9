# tavrin_add_test(NAME <name> LABEL unit|gui|x11|browser|wayland SOURCES ... LIBS ...
#                 [SCREENS <offscreen configuration file>])
# One QtTest executable registered with CTest and labelled by what it needs:
#   unit    nothing
#   gui     Qt widgets on the offscreen platform (its screens as SCREENS
#           describes, else its one 800 x 800 screen)
#   x11     a real X server on $DISPLAY (the test script starts Xvfb)
#   browser a real Chromium (and an X server with a window manager)
#   wayland headless Wayland sessions (the test script starts mutter and sway)
function(tavrin_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;SCREENS" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(env "TAVRIN_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "unit")
        if(T_SCREENS)
            list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${T_SCREENS}")
        else()
            list(APPEND env "QT_QPA_PLATFORM=offscreen")
        endif()
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                                              ENVIRONMENT "${env}")
endfunction()
