# Two ways to ship one program. "installed": bin/ and share/cf52816/ under a prefix, with
# the desktop entry, icons and metainfo (the Debian package). "portable": the program
# folder as the build assembles it in dist/ (the .tar.gz).
set(CF_SHIPPED_DATA ${CMAKE_SOURCE_DIR}/data/LANGUAGE ${CMAKE_SOURCE_DIR}/data/IODD_Catalog
                    ${CMAKE_SOURCE_DIR}/data/IOLink_StaDef)
set(CF_ENGLISH ${CF52816_DIST}/LANGUAGE/English.lng)
set(CF_PROGRAMS cf52816-cli)
if(CF52816_GUI)
  list(APPEND CF_PROGRAMS CF52816)
endif()

if(WIN32)
  # No installer for Windows yet: the portable ZIP only, with the licences of what is
  # linked into the program (the libraries built by tools/windows_deps and mingw-w64's runtime).
  install(TARGETS ${CF_PROGRAMS} RUNTIME DESTINATION . COMPONENT portable)
  install(DIRECTORY ${CF_SHIPPED_DATA} ${CMAKE_SOURCE_DIR}/data/MASTER DESTINATION . COMPONENT portable
          PATTERN ".keep" EXCLUDE)
  install(FILES ${CF_ENGLISH} DESTINATION LANGUAGE COMPONENT portable)
  install(DIRECTORY ${CF_WINDOWS_DEPS}/share/licenses/ DESTINATION licenses COMPONENT portable)
  set(CPACK_PACKAGE_NAME cf52816)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "Korvex")
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL portable)
  set(CPACK_ARCHIVE_PORTABLE_FILE_NAME "CF52816-${PROJECT_VERSION}-windows")
  set(CPACK_PACKAGE_FILE_NAME "cf52816-${PROJECT_VERSION}")  # the folder it unpacks to
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

install(TARGETS ${CF_PROGRAMS} RUNTIME DESTINATION bin COMPONENT installed)
install(DIRECTORY ${CF_SHIPPED_DATA} DESTINATION share/cf52816 COMPONENT installed PATTERN ".keep" EXCLUDE)
install(FILES ${CF_ENGLISH} DESTINATION share/cf52816/LANGUAGE COMPONENT installed)
if(CF52816_GUI)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/example.korvex.CF52816.desktop DESTINATION share/applications
          COMPONENT installed)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/example.korvex.CF52816.metainfo.xml DESTINATION share/metainfo
          COMPONENT installed)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/cf52816.svg DESTINATION share/icons/hicolor/scalable/apps
          COMPONENT installed)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor COMPONENT installed)
endif()

install(TARGETS ${CF_PROGRAMS} RUNTIME DESTINATION . COMPONENT portable)
install(DIRECTORY ${CF_SHIPPED_DATA} ${CMAKE_SOURCE_DIR}/data/MASTER DESTINATION . COMPONENT portable
        PATTERN ".keep" EXCLUDE)
install(FILES ${CF_ENGLISH} DESTINATION LANGUAGE COMPONENT portable)

set(CPACK_PACKAGE_NAME cf52816)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvex")
set(CPACK_PACKAGE_CONTACT "CF52816 configurator <support@korvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of the CF52816 IO-Link / Modbus TCP gateway")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.korvex.example/")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_INSTALLED_PACKAGE_NAME cf52816)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_ARCHIVE_PORTABLE_FILE_NAME "CF52816-${PROJECT_VERSION}-portable")
# Each generator takes its own layout.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_layout.cmake)
include(CPack)
