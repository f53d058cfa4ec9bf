# The installed tree and the two Debian packages made from it.
#
#   runtime (velto-r206):   the plug-in in lib/<arch>/velto/, velto-host in bin/, its manual
#                           page and the documents in share/doc/velto-r206/
#   dev (velto-r206-dev):   the public headers in include/velto/, the CMake package VeltoR206,
#                           the pkg-config file velto-r206.pc and the example host
#
# The plug-in and velto-host install themselves (plugin/ and host/). Every path here is
# relative to the prefix, so that `cmake --install` and the packages (prefix /usr) agree and
# nothing installed names the build folder.

include(CMakePackageConfigHelpers)

set(VELTO_PACKAGE velto-r206)
set(VELTO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELTO_PACKAGE})
set(VELTO_DEV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELTO_PACKAGE}-dev)
set(VELTO_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/velto)
set(VELTO_CMAKE_INSTALL_DIR ${VELTO_INSTALL_LIBDIR}/cmake/VeltoR206)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)

# The changelog's first entry names the version: a version without its entry is a mistake.
file(STRINGS ${packaging}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${VELTO_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}: ${changelog_head}")
endif()

# --- runtime --------------------------------------------------------------------------------

install(FILES README.md services/SoapWire.md DESTINATION ${VELTO_DOC_DIR} COMPONENT runtime)
# The README's pictures, where its links point.
install(FILES docs/r206-certificate.png docs/r206-window.png DESTINATION ${VELTO_DOC_DIR}/docs COMPONENT runtime)
install(FILES services/catalog/README.md DESTINATION ${VELTO_DOC_DIR} RENAME service-catalogs.md COMPONENT runtime)
install(FILES docs/velto.ini.example DESTINATION ${VELTO_DOC_DIR}/examples RENAME velto.ini COMPONENT runtime)

# Debian keeps the changelog and the manual page compressed, without a time stamp in them.
configure_file(${packaging}/velto-host.1.in ${staged}/velto-host.1 @ONLY)
foreach(file ${packaging}/changelog ${staged}/velto-host.1)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${staged}/${name}.gz
    COMMAND gzip -9nc ${file} > ${staged}/${name}.gz
    DEPENDS ${file})
endforeach()
add_custom_target(velto_package_files ALL DEPENDS ${staged}/changelog.gz ${staged}/velto-host.1.gz)

install(FILES ${packaging}/copyright ${staged}/changelog.gz DESTINATION ${VELTO_DOC_DIR} COMPONENT runtime)
install(FILES ${staged}/velto-host.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# --- dev ------------------------------------------------------------------------------------

install(FILES include/velto_plugin.h include/velto_db_handle.h DESTINATION ${VELTO_INCLUDE_INSTALL_DIR} COMPONENT dev)
install(FILES ${packaging}/copyright ${staged}/changelog.gz DESTINATION ${VELTO_DEV_DOC_DIR} COMPONENT dev)
install(FILES examples/host-minimal/CMakeLists.txt examples/host-minimal/host-minimal.c
  DESTINATION ${VELTO_DEV_DOC_DIR}/examples/host-minimal COMPONENT dev)

# find_package(VeltoR206 CONFIG): the headers as VeltoR206::headers, the plug-in's installed
# path as VeltoR206_PLUGIN (and as the location of VeltoR206::plugin). The paths follow the
# package files' own place, so an unpacked tree works as well as /usr.
configure_package_config_file(${packaging}/VeltoR206Config.cmake.in ${staged}/VeltoR206Config.cmake
  INSTALL_DESTINATION ${VELTO_CMAKE_INSTALL_DIR}
  PATH_VARS VELTO_INCLUDE_INSTALL_DIR VELTO_PLUGIN_INSTALL_DIR)
write_basic_package_version_file(${staged}/VeltoR206ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${staged}/VeltoR206Config.cmake ${staged}/VeltoR206ConfigVersion.cmake
  DESTINATION ${VELTO_CMAKE_INSTALL_DIR} COMPONENT dev)

# pkg-config names absolute paths: written at install time, when the prefix is the one being
# installed to (cpack installs again under /usr).
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir \"${VELTO_INSTALL_LIBDIR}\")
  set(includedir \"${VELTO_INCLUDE_INSTALL_DIR}\")
  set(version \"${PROJECT_VERSION}\")
  configure_file(\"${packaging}/velto-r206.pc.in\" \"${staged}/velto-r206.pc\" @ONLY)
" COMPONENT dev)
install(FILES ${staged}/velto-r206.pc DESTINATION ${VELTO_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# --- packages -------------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELTO")
set(VELTO_PACKAGE_MAINTAINER "VELTO R206 maintainers <velto-r206@example.com>" CACHE STRING
  "The Maintainer field of the Debian packages (name <address>)")
set(CPACK_PACKAGE_CONTACT "${VELTO_PACKAGE_MAINTAINER}")
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VELTO_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# The libraries come from the binaries; the layouts' fonts and Qt's own texts (the standard
# buttons of the dialogs in Spanish and Portuguese) are read at run time, so named here.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "VELTO ERP plug-in for report R206, shipment traceability\n\
The plug-in that the VELTO desktop ERP loads to print report R206, the\n\
traceability certificate of a meat shipment's load list, with its frame:\n\
session hand-over, languages, error dialog, lookups, preview and export\n\
to PDF and spreadsheet. Also velto-host, a host that loads the plug-in\n\
for trying it and for printing R206 to PDF in batch, with its demo database.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VELTO_PACKAGE}-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VELTO_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "VELTO ERP plug-in for report R206 - files for hosts\n\
The C headers of the plug-in's entry points and of the database handle a\n\
host passes to it, a CMake package (find_package(VeltoR206)) and a\n\
pkg-config file (velto-r206) that give the headers and the installed\n\
plug-in's path, and a minimal example host in C.")

include(CPack)
