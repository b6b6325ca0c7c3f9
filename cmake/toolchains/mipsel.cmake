# 32-bit little-endian MIPS: many OpenWrt routers.
# The board's OpenSSL is Debian's libssl-dev:mipsel.
set(board mipsel)
set(board_triple mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
