# What every board's toolchain file shares: Debian's cross compiler for board_triple, and the
# board's OpenSSL (headers and static library) as scripts/cross-build unpacks it from Debian's
# package for that architecture into build-board/sysroot/BOARD/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${board_triple}-gcc)
set(CMAKE_CXX_COMPILER ${board_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${board_triple})

get_filename_component(board_sysroot "${CMAKE_CURRENT_LIST_DIR}/../../build-board/sysroot/${board}"
                       ABSOLUTE)
# Its headers before any of the build machine's, its libraries in place of them.
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${board_sysroot}/usr/include/${board_triple} -isystem ${board_sysroot}/usr/include")
set(CMAKE_FIND_ROOT_PATH ${board_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
