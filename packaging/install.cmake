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
  # libmodbus is a DLL beside the program, replaceable as the LGPL asks; its source with it.
  install(FILES ${CF_MODBUS_DLL} DESTINATION . COMPONENT portable)
  install(DIRECTORY ${CF_WINDOWS_DEPS}/src/ DESTINATION source/libmodbus COMPONENT portable)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION . COMPONENT portable)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/json/ DESTINATION json COMPONENT portable)
  if(CF52816_GUI)
    # The window's Qt beside it, laid out as Qt looks for it: the DLLs, the Windows platform
    # plugin, the Windows style, the picture formats of device descriptions and Windows' own
    # TLS for the version check. The DLLs are Qt's as built, replaceable as the LGPL asks;
    # tests/windows/portable_gui_check.sh finds any DLL the programs need that is not here.
    foreach(module Core Gui Widgets Network)
      install(FILES ${CF_WINDOWS_QT}/bin/Qt6${module}.dll DESTINATION . COMPONENT portable)
    endforeach()
    install(FILES ${CF_WINDOWS_QT}/plugins/platforms/qwindows.dll DESTINATION platforms COMPONENT portable)
    install(FILES ${CF_WINDOWS_QT}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles COMPONENT portable)
    install(FILES ${CF_WINDOWS_QT}/plugins/imageformats/qjpeg.dll ${CF_WINDOWS_QT}/plugins/imageformats/qgif.dll
            DESTINATION imageformats COMPONENT portable)
    install(FILES ${CF_WINDOWS_QT}/plugins/tls/qschannelbackend.dll DESTINATION tls COMPONENT portable)
    install(DIRECTORY ${CF_WINDOWS_QT}/share/licenses/ DESTINATION licenses COMPONENT portable)
    # Qt's source (46 MB) is not in the ZIP: where it is, and Debian's changes to it.
    file(GLOB CF_QT_SOURCE_DESCRIPTION ${CF_WINDOWS_QT}/src/*.dsc ${CF_WINDOWS_QT}/src/*.debian.tar.*)
    install(FILES ${CF_QT_SOURCE_DESCRIPTION} ${CF_WINDOWS_QT}/src/WHERE.txt DESTINATION source/qt6-base
            COMPONENT portable)
  endif()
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

# The release date is the first heading's of CHANGELOG.md: "## 1.016 (2026-12-13)".
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md CF_RELEASE_LINE REGEX "^## " LIMIT_COUNT 1)
string(REGEX REPLACE "^.*\\(([0-9-]+)\\).*$" "\\1" CF_RELEASE_DATE "${CF_RELEASE_LINE}")

# Manual pages, completion and changelogs, compressed as Debian wants them (gzip -9n).
set(CF_DOCS ${CMAKE_BINARY_DIR}/docs)
configure_file(${CMAKE_SOURCE_DIR}/packaging/cf52816.1.in ${CF_DOCS}/cf52816.1.in.out @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/README.portable.txt ${CF_DOCS}/README.txt @ONLY)
set(CF_DOC_FILES ${CF_DOCS}/cf52816-cli.1.gz ${CF_DOCS}/cf52816.1.gz ${CF_DOCS}/cf52816-cli
                 ${CF_DOCS}/changelog.Debian.gz ${CF_DOCS}/changelog.gz)
add_custom_command(OUTPUT ${CF_DOC_FILES}
  COMMAND cf52816-cli-docs man ${CF_RELEASE_DATE} ${CF_DOCS}/cf52816-cli.1
  COMMAND gzip -9nf ${CF_DOCS}/cf52816-cli.1
  COMMAND ${CMAKE_COMMAND} -E copy ${CF_DOCS}/cf52816.1.in.out ${CF_DOCS}/cf52816.1
  COMMAND gzip -9nf ${CF_DOCS}/cf52816.1
  COMMAND cf52816-cli-docs bash ${CF_DOCS}/cf52816-cli
  COMMAND cf52816-cli-docs changelog ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CF_DOCS}/changelog.Debian
  COMMAND gzip -9nf ${CF_DOCS}/changelog.Debian
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CF_DOCS}/changelog
  COMMAND gzip -9nf ${CF_DOCS}/changelog
  DEPENDS cf52816-cli-docs ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CF_DOCS}/cf52816.1.in.out
  COMMENT "Writing the manual pages, the bash completion and the changelogs")
add_custom_target(docs ALL DEPENDS ${CF_DOC_FILES})

install(TARGETS cf52816-cli RUNTIME DESTINATION bin COMPONENT installed)
install(DIRECTORY ${CF_SHIPPED_DATA} DESTINATION share/cf52816 COMPONENT installed PATTERN ".keep" EXCLUDE)
install(FILES ${CF_DOCS}/cf52816-cli.1.gz DESTINATION share/man/man1 COMPONENT installed)
install(FILES ${CF_DOCS}/cf52816-cli DESTINATION share/bash-completion/completions COMPONENT installed)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CF_DOCS}/changelog.Debian.gz ${CF_DOCS}/changelog.gz
        DESTINATION share/doc/cf52816 COMPONENT installed)
install(FILES ${CF_ENGLISH} DESTINATION share/cf52816/LANGUAGE COMPONENT installed)
# The schemas of what --json and `export --format json` print, where the manual page says.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/json/ DESTINATION share/doc/cf52816/json COMPONENT installed)
if(CF52816_GUI)
  # Installed, the configurator is the lower-case command users and Debian expect; the
  # portable folder keeps its name.
  install(TARGETS CF52816 RUNTIME DESTINATION bin COMPONENT installed)
  install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/CF52816\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/cf52816\")"
          COMPONENT installed)
  install(FILES ${CF_DOCS}/cf52816.1.gz DESTINATION share/man/man1 COMPONENT installed)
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
install(FILES ${CF_DOCS}/README.txt ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION .
        COMPONENT portable)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/json/ DESTINATION json COMPONENT portable)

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
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The CF52816 gateway is an IO-Link master whose ports connect IO-Link
devices or plain digital inputs and outputs to a Modbus TCP slave
interface. This package holds its configurator, a Qt program, and the
command line cf52816-cli on the same files.

A commissioning engineer sets the gateway's network parameters, binds an
IO-Link device to each port from its IODD description, maps the device's
process data, parameters and events into the gateway's Modbus data
areas, builds the gateway's two memory images and hands them to the
external updater. The register map for the PLC programmer is exported as
CSV, HTML or JSON; built images can be read back field by field.")
set(CPACK_ARCHIVE_PORTABLE_FILE_NAME "CF52816-${PROJECT_VERSION}-portable")
set(CPACK_CF_PORTABLE_FOLDER "cf52816-${PROJECT_VERSION}")  # what the archive unpacks to
# Each generator takes its own layout.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_layout.cmake)
include(CPack)
