include(GoogleTest)

# Tests never touch the user's own configuration (the key of protected
# secrets lives there).
set(LOKTARA_TEST_ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")

# loktara_add_gtest(name SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...])
# One GoogleTest executable per area; every test case becomes a CTest test.
function(loktara_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE LOKTARA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    loktara_warnings(${name})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    # The tests run (and are listed) through env(1) with their environment:
    # a list cannot pass through the discovered tests' properties.
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "/usr/bin/env;${LOKTARA_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
    gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60)
    # The labels are set by a file read after the discovered tests: a list of
    # several labels does not pass through the discovery's own properties.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
        "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# loktara_add_qttest(name SOURCES ... LIBS ... [LABELS ...])
# One Qt Test executable, run on the offscreen platform.
function(loktara_add_qttest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    target_compile_definitions(${name} PRIVATE LOKTARA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    loktara_warnings(${name})
    if(NOT ARG_LABELS)
        set(ARG_LABELS gui)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${LOKTARA_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# loktara_add_desktop_test(name SOURCES ... LIBS ... WINDOW_MANAGERS ...
#                          [ENVIRONMENT ...])
# One Qt Test executable run on a virtual X display of its own
# (tests/support/run-on-virtual-display), once per window manager named
# (openbox, none): tests named name_<manager>, label "gui".
# LOKTARA_TEST_SCREEN=WIDTHxHEIGHT in the environment sets the screen.
function(loktara_add_desktop_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;WINDOW_MANAGERS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    loktara_warnings(${name})
    foreach(wm ${ARG_WINDOW_MANAGERS})
        add_test(NAME ${name}_${wm}
            COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-on-virtual-display ${wm} $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_${wm} PROPERTIES LABELS gui
            ENVIRONMENT "${LOKTARA_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
    endforeach()
endfunction()
