# Fails when a Windows program imports a function that is not in a list of
# allowed imports, so that nothing newer than the oldest Windows the program
# supports can slip in through a library or a new call.
#
#   cmake -DALLOWED=list.txt -DOBJDUMP=objdump -DPROGRAM=prog.exe -P CheckImports.cmake
#   cmake -DALLOWED=list.txt -DDUMP=dump.txt -DPROGRAM=name -P CheckImports.cmake
#
# The imports are read from `objdump -p` (or from its output saved in DUMP).
# The list holds one DLL!Function a line; '#' starts a comment. An import by
# ordinal is never allowed: it names no function that could be looked up.
# With -DREMOVE_ON_FAILURE=ON a refused program is deleted, as a failed link
# leaves none, so that the next build makes and checks it again.

cmake_minimum_required(VERSION 3.25)

if(NOT ALLOWED OR NOT PROGRAM OR (NOT OBJDUMP AND NOT DUMP))
  message(FATAL_ERROR "CheckImports: ALLOWED, PROGRAM and OBJDUMP or DUMP are needed")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PeHeader.cmake)
lcdwall_pe_dump(CheckImports dump)

file(STRINGS "${ALLOWED}" allowed_lines)
set(allowed)
foreach(line IN LISTS allowed_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND allowed "${line}")
  endif()
endforeach()

# objdump's import tables: a "DLL Name:" line, a header line, then one line
# a function ("<address> <hint> <name>", tab-separated in front) until a
# blank line.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(dll "")
set(count 0)
set(refused)
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: *([^ \t]+)")
    string(TOUPPER "${CMAKE_MATCH_1}" dll)
  elseif(dll STREQUAL "")
    continue()
  elseif(line MATCHES "^[ \t]*$")
    set(dll "")
  elseif(line MATCHES "vma: +Hint/Ord")
    continue()
  elseif(line MATCHES "^\t[0-9a-fA-F]+\t? *[0-9]+ +([A-Za-z_][A-Za-z0-9_@?$]*)$")
    math(EXPR count "${count} + 1")
    set(import "${dll}!${CMAKE_MATCH_1}")
    if(NOT import IN_LIST allowed)
      list(APPEND refused "${import}")
    endif()
  else()
    string(STRIP "${line}" line)
    list(APPEND refused "${dll}: ${line} (not an import by name)")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "CheckImports: no imports found in ${PROGRAM}: is it a Windows program?")
endif()
if(refused)
  list(JOIN refused "\n  " refused_text)
  string(CONCAT text "${PROGRAM} imports what ${ALLOWED} does not allow:\n  ${refused_text}\n"
                "Look up each one's minimum supported client: if it is Windows 7 or older, add it "
                "to the list; otherwise look it up at run time.")
  lcdwall_refuse_program("${text}")
endif()
message(STATUS "${PROGRAM}: ${count} imports, all allowed by ${ALLOWED}")
