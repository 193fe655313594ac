# The Debian package: zorvan-convert_<version>_amd64.deb with both programs,
# their desktop files and documents, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZorvanConvert maintainers <maintainers@users.noreply.c-seed-77b4b9d4.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION [[
ZorvanConvert turns the JSON export that describes one Modbus TCP I/O
device into the device-import file a Zorvan SCADA/HMI loads: one ModbusTCP
device record with one tag per variable. The package holds the desktop
window ZorvanConvert and the command-line converter zorvan-convert.]])
# Dependencies come from the libraries the programs link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information stays in the build; the package's programs are stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
