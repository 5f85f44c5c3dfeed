# Warnings for our own targets (third-party headers come in as system headers).
function(loktara_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
