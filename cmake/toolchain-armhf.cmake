# Cross-build for 32-bit ARM (hard float), the router's processor.
# QVAGENT_ARM_SYSROOT names a folder holding the armhf development packages unpacked
# (scripts/arm-sysroot makes one); tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

if(NOT DEFINED QVAGENT_ARM_SYSROOT)
  set(QVAGENT_ARM_SYSROOT "$ENV{QVAGENT_ARM_SYSROOT}")
endif()
if(NOT QVAGENT_ARM_SYSROOT)
  message(FATAL_ERROR "Set QVAGENT_ARM_SYSROOT to the armhf sysroot (see scripts/arm-sysroot)")
endif()
set(CMAKE_SYSROOT "${QVAGENT_ARM_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QVAGENT_ARM_SYSROOT)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
# The sysroot's own include folder is a system folder: naming it with -I would put it before the
# compiler's C++ headers.
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "${CMAKE_SYSROOT}/usr/include")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

# The tests run through the sysroot's own loader rather than with `qemu-arm -L`: that option
# takes every absolute path into the sysroot first, "/" itself included, so a program that walks
# down from "/" (the logger's storage folder) would land in the sysroot and not where a router
# would.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm "${CMAKE_SYSROOT}/lib/ld-linux-armhf.so.3" --library-path
    "${CMAKE_SYSROOT}/lib/arm-linux-gnueabihf:${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabihf")
