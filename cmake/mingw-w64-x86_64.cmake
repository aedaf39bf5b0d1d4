# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the POSIX-threads variant,
# which std::thread needs). Dependencies built for the target by `scripts/setup --windows` live
# in QUORVEL_CROSS_PREFIX; programs and tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

if(NOT QUORVEL_CROSS_PREFIX)
  set(QUORVEL_CROSS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/cross/${_triple}")
endif()
get_filename_component(QUORVEL_CROSS_PREFIX "${QUORVEL_CROSS_PREFIX}" ABSOLUTE)
set(QUORVEL_CROSS_PREFIX "${QUORVEL_CROSS_PREFIX}" CACHE PATH "Dependencies built for the Windows target")
# Qt for the target, static (scripts/setup --windows links its shared cache here); its moc, rcc
# and uic are the host's.
if(NOT QUORVEL_CROSS_QT)
  set(QUORVEL_CROSS_QT "${CMAKE_CURRENT_LIST_DIR}/../build/cross/qt")
endif()
get_filename_component(QUORVEL_CROSS_QT "${QUORVEL_CROSS_QT}" ABSOLUTE)
set(QUORVEL_CROSS_QT "${QUORVEL_CROSS_QT}" CACHE PATH "Qt built for the Windows target")
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Headers and libraries come from the target's folders only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${QUORVEL_CROSS_PREFIX} ${QUORVEL_CROSS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no libstdc++, libgcc or winpthread DLLs to ship beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and programs run under Wine (Debian's wine64 keeps its loader out of PATH).
find_program(QUORVEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUORVEL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_WINE64})
endif()
