# Cross toolchain for i686 Windows. The -posix compilers are named explicitly:
# when the win32 thread variant is installed it takes over the plain names.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KLP_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KLP_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLP_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KLP_TRIPLE}-windres)
set(CMAKE_AR ${KLP_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KLP_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${KLP_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime: the programs must import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat -Wl,--large-address-aware")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat -Wl,--large-address-aware")
