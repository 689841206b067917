# quorvane_delay_import(<target> <lib> <dll>...)
# Links <target> to system DLLs that are not KnownDLLs so that each is loaded
# on its first call instead of at start: by then wWinMain has limited the
# search to the system folder, so a DLL of that name beside the exe (in a
# Downloads folder, say) is never loaded. MSVC has /DELAYLOAD; for mingw-w64
# a delay-import library is made from the import library's symbols with
# dlltool, and libmingwex supplies the helper.
function(quorvane_delay_import target)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs lib dll)
    if(MSVC)
      target_link_libraries(${target} INTERFACE ${lib} delayimp)
      target_link_options(${target} INTERFACE /DELAYLOAD:${dll})
    elseif(MINGW)
      find_library(implib_${lib} NAMES lib${lib}.a REQUIRED)
      execute_process(COMMAND ${CMAKE_NM} -g ${implib_${lib}}
                      OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "I __imp_[A-Za-z0-9_]+" imports "${symbols}")
      set(def "LIBRARY ${dll}\nEXPORTS\n")
      foreach(i IN LISTS imports)
        string(REPLACE "I __imp_" "" name "${i}")
        string(APPEND def "${name}\n")
      endforeach()
      set(dir ${CMAKE_BINARY_DIR}/delay-import)
      file(MAKE_DIRECTORY ${dir})
      file(WRITE ${dir}/${lib}.def "${def}")
      execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${dir}/${lib}.def
                              --output-delaylib ${dir}/lib${lib}_delay.a --dllname ${dll}
                      COMMAND_ERROR_IS_FATAL ANY)
      target_link_libraries(${target} INTERFACE ${dir}/lib${lib}_delay.a)
    else()
      target_link_libraries(${target} INTERFACE ${lib})
    endif()
  endwhile()
endfunction()
