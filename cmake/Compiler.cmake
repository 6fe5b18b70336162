# Compiler settings of every target: the sanitizer builds, and our warnings.

if(LCDWALL_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LCDWALL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # g++ 12 warns of "maybe uninitialized" members inside <regex> once ASan
  # instruments it; the ordinary build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Our own code builds without a warning; our test builds make sure of it
# (LCDWALL_WERROR).
function(lcdwall_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${LCDWALL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${LCDWALL_WERROR}>:-Werror>)
  endif()
endfunction()

# A library of one folder: its sources, the project's root as the include
# folder (includes name their folder: "serial/Serialport.h"), our warnings.
function(lcdwall_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  lcdwall_warnings(${name})
endfunction()

# A program that lives in the build folder's top, beside lcdwall.
function(lcdwall_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  lcdwall_warnings(${name})
endfunction()
