# 32-bit ARM with a floating-point unit: Raspberry Pi 2, many routers.
# The board's OpenSSL is Debian's libssl-dev:armhf.
set(board armhf)
set(board_triple arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
