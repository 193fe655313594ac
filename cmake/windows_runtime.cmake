# What the window needs beside it on Windows, where no Qt is installed:
# Qt's DLLs, the plugins it loads (the Windows platform, the native style and
# the .ico reader) and the MinGW run-time DLLs that Qt's DLLs link. The files
# come from the Qt targets' own locations and from the compiler, never from
# fixed paths; windeployqt does not run on a Linux build machine.

# The MinGW run-time DLLs, as the compiler finds them.
function(zorvan_mingw_runtime_dlls out)
  set(dlls)
  foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${runtime} is")
    endif()
    cmake_path(NORMAL_PATH path)
    list(APPEND dlls ${path})
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

# zorvan_add_windows_runtime(TARGET) makes TARGET copy the DLLs and plugins
# into the build's bin folder, so that the programs and tests run where they
# are built, and installs them beside the window. QtTest and the offscreen
# platform plugin are copied for the tests and benchmarks only.
function(zorvan_add_windows_runtime target)
  zorvan_mingw_runtime_dlls(mingw_dlls)
  set(dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> ${mingw_dlls})
  set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  set(copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE:Qt6::Test> ${bin})
  install(FILES ${dlls} DESTINATION ${ZORVAN_INSTALL_BINDIR} COMPONENT window)

  # Each plugin goes to the folder of its kind, where Qt looks for it.
  foreach(entry platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin
                imageformats:QICOPlugin platforms:QOffscreenIntegrationPlugin)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 folder)
    list(GET entry 1 plugin)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::${plugin}> ${bin}/${folder})
    if(NOT plugin STREQUAL QOffscreenIntegrationPlugin)
      install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${ZORVAN_INSTALL_BINDIR}/${folder} COMPONENT window)
    endif()
  endforeach()
  add_custom_target(${target} ALL ${copies} COMMENT "Copying Qt and the MinGW run-time into ${bin}" VERBATIM)
endfunction()
