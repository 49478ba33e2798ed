# Import libraries whose DLL loads on the first call into it (delay-load)
# instead of when the process starts. A library imported the ordinary way is
# looked for in the program's own folder before anything of ours runs; a
# delay-loaded one is looked for only after the installer has narrowed the
# search to the system folder. Used for the imports that are not among the
# system's known DLLs (those always come from the system folder).
#
# klp_delay_import(NAME): the target delay_NAME, made at configure time from
# the toolchain's libNAME.a with dlltool.
#
# Each function's member holds a stub in .text (`jmp *__imp_F`, then the
# loader thunk that the __imp_F slot points at until the first call). The
# i386 PE linker drops an import stub's .text when nothing names F itself,
# only __imp_F, as every call through a dllimport declaration does: the slot
# then points at address 0 and the first call jumps there. The stubs are
# therefore moved to a section that is not taken for an import stub (not
# code by its flags, still placed in .text by the linker script).
function(klp_delay_import name)
  find_library(KLP_IMPLIB_${name} NAMES lib${name}.a REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/delay-imports)
  set(def ${dir}/${name}.def)
  set(lib ${dir}/lib${name}_delay.a)
  file(MAKE_DIRECTORY ${dir})
  if(NOT EXISTS ${lib} OR ${KLP_IMPLIB_${name}} IS_NEWER_THAN ${lib} OR ${CMAKE_CURRENT_FUNCTION_LIST_FILE} IS_NEWER_THAN ${lib})
    execute_process(COMMAND ${CMAKE_NM} ${KLP_IMPLIB_${name}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # "__imp_Name" (x86_64) or "__imp__Name@n" (i686, stdcall): the def file
    # lists Name or Name@n; dlltool -k drops the @n from the name imported.
    string(REGEX MATCHALL "__imp__?[A-Za-z0-9_@]+" imports "${symbols}")
    list(REMOVE_DUPLICATES imports)
    set(text "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(symbol IN LISTS imports)
      if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        string(REGEX REPLACE "^__imp_" "" export ${symbol})
      else()
        string(REGEX REPLACE "^__imp__" "" export ${symbol})
      endif()
      string(APPEND text "${export}\n")
    endforeach()
    file(WRITE ${def} "${text}")
    execute_process(COMMAND ${CMAKE_DLLTOOL} -k --input-def ${def} --dllname ${name}.dll --output-delaylib ${lib}.tmp
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --rename-section ".text=.text$dly,alloc,load,readonly,data,contents"
                            ${lib}.tmp ${lib}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${lib}.tmp)
  endif()
  add_library(delay_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_${name} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
