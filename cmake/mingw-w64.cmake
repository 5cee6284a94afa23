# Cross-builds the Windows programs with Debian's mingw-w64 (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The compilers of the POSIX thread model, whose C++ library has std::thread and std::mutex
# (the Win32 model's has neither); its winpthread is linked in with the rest.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Each program runs on a bare Windows with no runtime DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release programs ship without symbols: stripped as they are linked.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
