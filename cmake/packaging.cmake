# What `cpack` makes from an installed tree. The settings common to every
# platform are here; each platform's own generator settings sit in their file.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZORVAN_INSTALL_DOCDIR} COMPONENT cli)

set(CPACK_PACKAGE_NAME zorvan-convert)
set(CPACK_PACKAGE_VENDOR "ZorvanConvert")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake OPTIONAL)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_linux.cmake OPTIONAL)
endif()

include(CPack)
