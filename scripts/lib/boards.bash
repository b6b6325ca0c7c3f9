# The small boards access-session is built for, shared by the scripts that build, pack and
# test them: each one's compiler triple, Debian architecture and user-mode emulator (none for
# the build machine's own x86_64).
# shellcheck shell=bash
# shellcheck disable=SC2034 # read by the scripts that source this file

boards=(x86_64 aarch64 armhf mipsel)
declare -A board_triples=([x86_64]=x86_64-linux-gnu [aarch64]=aarch64-linux-gnu
  [armhf]=arm-linux-gnueabihf [mipsel]=mipsel-linux-gnu)
declare -A board_debian_architectures=([aarch64]=arm64 [armhf]=armhf [mipsel]=mipsel)
declare -A board_emulators=([x86_64]='' [aarch64]=qemu-aarch64-static [armhf]=qemu-arm-static
  [mipsel]=qemu-mipsel-static)
