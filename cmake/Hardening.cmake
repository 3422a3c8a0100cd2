# SPDX-License-Identifier: MIT
# Debian's hardening flags (as dpkg-buildflags gives them with hardening=+all): fortified libc
# calls, stack protector and stack clash protection, control-flow protection where the machine
# has it, full RELRO (read-only relocations, bound at start) and position-independent programs.
# Only in optimised builds: _FORTIFY_SOURCE does nothing without optimisation and GCC warns about
# that, which -Werror would make an error. The sanitizer build goes without them: its own checks
# cover more, and fortified calls would hide some of its reports; so do the fuzz targets.
option(DEDUPIX_HARDENING "Build with Debian's hardening flags (optimised builds only)" ON)
if(NOT DEDUPIX_HARDENING OR DEDUPIX_SANITIZE OR DEDUPIX_BUILD_FUZZERS)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(DEDUPIX_OPTIMISED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
# A compiler that defines _FORTIFY_SOURCE itself (Ubuntu's) would warn about the redefinition.
set(DEDUPIX_HARDENING_COMPILE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
    -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "DEDUPIX_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND DEDUPIX_HARDENING_COMPILE ${flag})
  endif()
endforeach()
target_compile_options(dedupix_options INTERFACE
                       "$<${DEDUPIX_OPTIMISED}:${DEDUPIX_HARDENING_COMPILE}>")
target_link_options(dedupix_options INTERFACE "$<${DEDUPIX_OPTIMISED}:LINKER:-z,relro,-z,now>")

# -fPIE for the programs' code and -pie for their link (policy CMP0083).
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
