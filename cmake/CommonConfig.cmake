# One interface target carries every compiler setting; every target links it.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)

option(WENDRAKE_WERROR "Treat compiler warnings as errors" OFF)
set(WENDRAKE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

add_library(wendrake_common INTERFACE)
# Every header is included by its folder below src/ ("core/io/log.h").
target_include_directories(wendrake_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(wendrake_common INTERFACE -Wall -Wextra)
target_compile_definitions(wendrake_common INTERFACE
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QT_NO_KEYWORDS)
if(WENDRAKE_WERROR)
    target_compile_options(wendrake_common INTERFACE -Werror)
endif()
if(WENDRAKE_SANITIZE)
    target_compile_options(wendrake_common INTERFACE
        -fsanitize=${WENDRAKE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(wendrake_common INTERFACE -fsanitize=${WENDRAKE_SANITIZE})
endif()
# What every program of a sanitizer build runs with (the tests, and the skin generator during
# the build); ThreadSanitizer needs to be told about Qt (see tsan.supp), LeakSanitizer about
# libcue (see lsan.supp).
set(WENDRAKE_SANITIZER_ENV "")
if(WENDRAKE_SANITIZE MATCHES "address")
    set(WENDRAKE_SANITIZER_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
endif()
if(WENDRAKE_SANITIZE MATCHES "thread")
    set(WENDRAKE_SANITIZER_ENV
        "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
endif()
