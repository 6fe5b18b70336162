# What the checks of a Windows program share (CheckImports.cmake,
# CheckHardening.cmake, run in script mode with PROGRAM, and OBJDUMP or a
# saved DUMP for their own tests).

# The program's headers as `objdump -p` prints them, into `out`; `check`
# names the caller in a failure.
function(lcdwall_pe_dump check out)
  if(DUMP)
    file(READ "${DUMP}" dump)
  else()
    execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
                    OUTPUT_VARIABLE dump ERROR_VARIABLE error RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${check}: ${OBJDUMP} -p ${PROGRAM} failed: ${error}")
    endif()
  endif()
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()

# Refuses the program, saying `text`: the build fails, and with
# -DREMOVE_ON_FAILURE=ON the program is deleted, as a failed link leaves
# none, so that the next build makes and checks it again.
function(lcdwall_refuse_program text)
  if(REMOVE_ON_FAILURE AND NOT DUMP)
    file(REMOVE "${PROGRAM}")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()
