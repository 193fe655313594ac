# Finds the Qt for Windows for the cross build of the window: the one that
# scripts/build-windows-qt.sh builds into its cache, or the prefix named by
# ZORVAN_WINDOWS_QT. Sets Qt6Widgets_FOUND when the window can be built.
set(ZORVAN_WINDOWS_QT "" CACHE PATH "Qt 6 built for Windows; empty for the one scripts/build-windows-qt.sh builds")
set(qt_prefix ${ZORVAN_WINDOWS_QT})
if(NOT qt_prefix)
  # Asked each time, so that a new build of the script's Qt is found.
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-windows-qt.sh --print
                  OUTPUT_VARIABLE qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

if(EXISTS ${qt_prefix}/.complete OR ZORVAN_WINDOWS_QT)
  # The target's Qt is searched like the MinGW libraries; its tools (moc, rcc,
  # uic) are the Linux ones from Debian's qt6-base-dev-tools.
  list(APPEND CMAKE_FIND_ROOT_PATH ${qt_prefix})
  file(GLOB host_info /usr/lib/*/cmake/Qt6HostInfo)
  cmake_path(GET host_info PARENT_PATH host_cmake_dir)
  set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine, whose tools the cross build runs")
  set(QT_HOST_PATH_CMAKE_DIR ${host_cmake_dir} CACHE PATH "The CMake packages of the Qt at QT_HOST_PATH")
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
  message(STATUS "The window is built with the Qt for Windows in ${qt_prefix}")
else()
  message(WARNING "No Qt for Windows in ${qt_prefix}: the window (ZorvanConvert.exe), its tests "
                  "and the setup program are not built. scripts/build-windows-qt.sh builds that Qt once "
                  "(about half an hour).")
endif()
