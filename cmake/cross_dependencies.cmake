# Dependencies of the Windows cross build, all from Debian: Debian has no
# MinGW build of simdjson, libmodbus, GoogleTest or CLI11, so simdjson and
# libmodbus are compiled from Debian's source packages, GoogleTest from the
# sources of Debian's googletest package, and CLI11 is used from its
# (header-only) Debian package.
#
# Each is the source of the installed Linux package (scripts/installed-source.sh),
# so that the Windows and Linux builds use one version; after an upgrade of
# the Linux package, configure fetches the new source.
function(zorvan_installed_source binary_package out_package out_folder)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/installed-source.sh ${binary_package}
                  OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The Windows build needs the source version of ${binary_package}, which is not installed")
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-windows-sources.sh --folder ${CMAKE_BINARY_DIR} ${package}
                  OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out_package} ${package} PARENT_SCOPE)
  set(${out_folder} ${folder} PARENT_SCOPE)
endfunction()
zorvan_installed_source(libsimdjson-dev ZORVAN_SIMDJSON_PACKAGE simdjson_folder)
zorvan_installed_source(libmodbus-dev ZORVAN_LIBMODBUS_PACKAGE libmodbus_folder)
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-windows-sources.sh ${CMAKE_BINARY_DIR} ${ZORVAN_SIMDJSON_PACKAGE}
          ${ZORVAN_LIBMODBUS_PACKAGE}
  RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
  message(FATAL_ERROR "Could not unpack Debian's source of ${ZORVAN_SIMDJSON_PACKAGE} ${ZORVAN_LIBMODBUS_PACKAGE}; "
                      "the lines above say why")
endif()
set(simdjson_source ${simdjson_folder}/singleheader)
add_library(simdjson STATIC ${simdjson_source}/simdjson.cpp)
target_include_directories(simdjson SYSTEM PUBLIC ${simdjson_source})
set_target_properties(simdjson PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
add_library(simdjson::simdjson ALIAS simdjson)

# libmodbus for the test device of the tests and the benchmark, from
# Debian's source with its own Windows configuration header; a static
# library, so no DLL travels with a program.
enable_language(C)
set(libmodbus_source ${libmodbus_folder}/src)
set(libmodbus_generated ${CMAKE_BINARY_DIR}/libmodbus-generated)
configure_file(${libmodbus_source}/win32/config.h.win32 ${libmodbus_generated}/config.h COPYONLY)
# The version of modbus-version.h, from the source folder's name (libmodbus-3.1.6).
string(REGEX MATCH "([0-9]+)\\.([0-9]+)\\.([0-9]+)$" LIBMODBUS_VERSION ${libmodbus_folder})
set(LIBMODBUS_VERSION_MAJOR ${CMAKE_MATCH_1})
set(LIBMODBUS_VERSION_MINOR ${CMAKE_MATCH_2})
set(LIBMODBUS_VERSION_MICRO ${CMAKE_MATCH_3})
configure_file(${libmodbus_source}/modbus-version.h.in ${libmodbus_generated}/modbus-version.h @ONLY)
add_library(modbus STATIC
  ${libmodbus_source}/modbus.c
  ${libmodbus_source}/modbus-data.c
  ${libmodbus_source}/modbus-rtu.c
  ${libmodbus_source}/modbus-tcp.c)
target_include_directories(modbus SYSTEM PUBLIC ${libmodbus_source} ${libmodbus_generated})
target_link_libraries(modbus PUBLIC ws2_32)
set_target_properties(modbus PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

# CLI11's headers alone: the rest of the Linux include folder must stay out of sight.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11-include)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/cli11-include/CLI SYMBOLIC)
add_library(CLI11 INTERFACE)
target_include_directories(CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11-include)
add_library(CLI11::CLI11 ALIAS CLI11)

if(ZORVAN_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The GTest:: names come with googletest's own build.
  set_target_properties(gtest gtest_main gmock gmock_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
