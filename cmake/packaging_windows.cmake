# The Windows packages:
# - zorvan-convert-<version>-win64.zip: the command-line program and the
#   README at its root, the "cli" component;
# - ZorvanConvert-<version>-win64-setup.exe (cpack -G NSIS, where the window
#   is built): a setup program with everything that was installed.
# The per-generator settings are in packaging_windows_generators.cmake.in.
# The setup program's script lines below hold quotes and backslashes, which
# reach cpack's configuration only when written as they are.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL cli)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_CLI_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64")

# The setup program installs to Program Files\ZorvanConvert for all users,
# with the window in the Start menu and an uninstaller that takes away what
# it put there. /S installs or uninstalls silently, /D= chooses the folder.
set(CPACK_NSIS_PACKAGE_NAME ZorvanConvert)
set(CPACK_NSIS_DISPLAY_NAME ZorvanConvert)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ZorvanConvert)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ZorvanConvert)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_EXECUTABLES ZorvanConvert ZorvanConvert)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME ZorvanConvert.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/assets/mainicon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/assets/mainicon.ico)
# The finish page offers to start the window, through Explorer: the setup
# program runs elevated, and a program it started itself would too, so that
# Explorer's drops could not reach it (a lower-integrity window may not drop
# onto a higher one) and the files it wrote would belong to the
# administrators. Explorer starts it as the signed-in user.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN ZorvanConvert.exe)
set(start_as_the_user [[
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsTheUser
Function StartAsTheUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\ZorvanConvert.exe"'
FunctionEnd]])
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# That uninstall runs the old uninstaller in place (_?=), where it cannot
# delete itself, and CPack's .onInit leaves the old folder in $3: when this
# copy goes elsewhere, the old folder's lone Uninstall.exe and the folder go
# too. A folder that still holds the program is not touched.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [[
  StrCmp $3 "" oldFolderDone
  StrCmp $3 $INSTDIR oldFolderDone
  IfFileExists "$3\ZorvanConvert.exe" oldFolderDone
  Delete "$3\Uninstall.exe"
  RMDir "$3"
  oldFolderDone:]])
# A 64-bit setup program for the 64-bit program, with Unicode folder names.
# The branding line is set here: cpack's own setting needs a makensis option
# that the Linux makensis lacks.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nBrandingText ZorvanConvert\n${start_as_the_user}")
# No licence has been granted yet (see the copyright file), so there is no
# licence to agree to; without this cpack would show CMake's own.
set(CPACK_NSIS_LICENSE_PAGE "; no licence page")

configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging_windows_generators.cmake.in
               ${CMAKE_BINARY_DIR}/CPackWindowsGenerators.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackWindowsGenerators.cmake)
