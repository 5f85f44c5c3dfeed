# AddressSanitizer + UndefinedBehaviorSanitizer for the whole tree.
if(LOKTARA_SANITIZE)
    set(LOKTARA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_compile_options(${LOKTARA_SANITIZER_FLAGS})
    add_link_options(${LOKTARA_SANITIZER_FLAGS})
    # With clang the code is also instrumented for the fuzz targets.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(LOKTARA_FUZZ ON)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()

# Code that must run exactly as written (fixtures that fault on purpose).
function(loktara_no_sanitizers target)
    if(LOKTARA_SANITIZE OR LOKTARA_TSAN)
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endif()
endfunction()

# ThreadSanitizer for the threaded parts and their tests (a configuration of
# its own: it cannot be combined with AddressSanitizer).
if(LOKTARA_TSAN)
    if(LOKTARA_SANITIZE)
        message(FATAL_ERROR "LOKTARA_TSAN and LOKTARA_SANITIZE exclude each other")
    endif()
    set(LOKTARA_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${LOKTARA_TSAN_FLAGS})
    add_link_options(${LOKTARA_TSAN_FLAGS})
endif()
