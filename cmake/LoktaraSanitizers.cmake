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
    if(LOKTARA_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endif()
endfunction()
