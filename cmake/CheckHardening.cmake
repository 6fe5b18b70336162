# Fails when a Windows program lacks the loader's protections that the
# linker gives by default: ASLR (DYNAMIC_BASE with its relocations, and
# HIGH_ENTROPY_VA for a 64-bit program) and DEP (NX_COMPAT), so that a
# change of tool chain or of flags cannot take them away unseen.
#
#   cmake -DOBJDUMP=objdump -DPROGRAM=prog.exe -P CheckHardening.cmake
#   cmake -DDUMP=dump.txt -DPROGRAM=name -P CheckHardening.cmake
#
# The header is read from `objdump -p` (or from its output saved in DUMP).
# With -DREMOVE_ON_FAILURE=ON a refused program is deleted, so that the next
# build makes and checks it again.

cmake_minimum_required(VERSION 3.25)

if(NOT PROGRAM OR (NOT OBJDUMP AND NOT DUMP))
  message(FATAL_ERROR "CheckHardening: PROGRAM and OBJDUMP or DUMP are needed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/PeHeader.cmake)
lcdwall_pe_dump(CheckHardening dump)

if(NOT dump MATCHES "\nMagic[ \t]+([0-9a-fA-F]+)" OR NOT dump MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "CheckHardening: no PE header in ${PROGRAM}: is it a Windows program?")
endif()
string(REGEX MATCH "\nMagic[ \t]+([0-9a-fA-F]+)" _ "${dump}")
set(magic "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)" _ "${dump}")
math(EXPR characteristics "0x${CMAKE_MATCH_1}")
set(relocations 0)
if(dump MATCHES "\nEntry 5 [0-9a-fA-F]+ ([0-9a-fA-F]+) Base Relocation Directory")
  math(EXPR relocations "0x${CMAKE_MATCH_1}")
endif()

set(missing)
math(EXPR flag "${characteristics} & 0x40")
if(flag EQUAL 0)
  list(APPEND missing "DYNAMIC_BASE (ASLR)")
endif()
if(relocations EQUAL 0)
  list(APPEND missing "base relocations (ASLR cannot move the program without them)")
endif()
math(EXPR flag "${characteristics} & 0x100")
if(flag EQUAL 0)
  list(APPEND missing "NX_COMPAT (DEP)")
endif()
math(EXPR flag "${characteristics} & 0x20")
if(magic STREQUAL "020b" AND flag EQUAL 0)
  list(APPEND missing "HIGH_ENTROPY_VA (64-bit ASLR)")
endif()
if(missing)
  list(JOIN missing "\n  " missing_text)
  lcdwall_refuse_program("${PROGRAM} lacks:\n  ${missing_text}")
endif()
message(STATUS "${PROGRAM}: ASLR and DEP set")
