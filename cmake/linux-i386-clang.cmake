# Native 32-bit build with clang, for the libFuzzer targets. SONAQ_CLANG_VERSION picks the clang
# (clang-N, clang++-N), as scripts/install-deps.sh installs it.
set(SONAQ_CLANG_VERSION 14 CACHE STRING "Version suffix of the clang used for fuzzing")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SONAQ_CLANG_VERSION)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang-${SONAQ_CLANG_VERSION})
set(CMAKE_CXX_COMPILER clang++-${SONAQ_CLANG_VERSION})
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
