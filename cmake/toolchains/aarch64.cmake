# 64-bit ARM: Raspberry Pi 3 and later, many newer routers.
# The board's OpenSSL is Debian's libssl-dev:arm64.
set(board aarch64)
set(board_triple aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
