# Installation and Debian packages (cpack -G DEB; scripts/package.sh does the whole job).
#
#   package          what it holds
#   zeziziv          the program, its desktop entry and icons (install rules without a
#                    component of their own), the AppStream metainfo, zeziziv.1
#   zeziziv-service  the stand-in search service, its catalogue, zeziziv-service.1
#
# Both carry /usr/share/doc/<package>/copyright and changelog.gz. Library dependencies
# come from dpkg-shlibdeps and binaries are stripped. The packages need a build
# configured with CMAKE_INSTALL_PREFIX=/usr and ZEZIZIV_SERVICE_CATALOGUE naming the
# installed catalogue, as scripts/package.sh does; cpack refuses any other.

include(GNUInstallDirs)

set(ZEZIZIV_APP_ID "com.pelora.zeziziv" CACHE STRING "AppStream component id of the program")
set(ZEZIZIV_PACKAGE_MAINTAINER "Pelora <packages@pelora.invalid>" CACHE STRING
    "Maintainer field of the Debian packages: a name and a mail address")
# The day the version in project() was released; kept fixed so that packages of the same
# version build alike whenever they are made.
set(ZEZIZIV_RELEASE_DATE "2026-12-13")
set(ZEZIZIV_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")

set(ZEZIZIV_INSTALLED_PROGRAM_DIR "${CMAKE_INSTALL_FULL_BINDIR}")

# The program's manual says whether the stand-in service is the one it searches.
if(SEARCH_SERVICE_BASE MATCHES "^http://(127\\.0\\.0\\.1|localhost):38765$")
  set(zeziziv_searches_stand_in TRUE)
  set(ZEZIZIV_MAN_SERVICE_NOTE
      "With these addresses the program searches the stand-in service on this machine:\nstart\n.BR zeziziv\\-service (1)\n(package zeziziv\\-service) before the program.")
else()
  set(zeziziv_searches_stand_in FALSE)
  set(ZEZIZIV_MAN_SERVICE_NOTE
      "The stand-in service\n.BR zeziziv\\-service (1)\nserves the same pages on loopback to a program built with\n.B SEARCH_SERVICE_BASE\npointing at it.")
endif()

# --- Generated files -------------------------------------------------------------------
set(zeziziv_packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(zeziziv_generated "${PROJECT_BINARY_DIR}/packaging")
set(ZEZIZIV_METAINFO "${zeziziv_generated}/${ZEZIZIV_APP_ID}.metainfo.xml")
configure_file(${zeziziv_packaging_dir}/metainfo.xml.in "${ZEZIZIV_METAINFO}" @ONLY)

# Manual pages and changelogs go in gzip -9n: the smallest, without a time stamp, so
# that the same sources give the same bytes. They are made at configure time, when
# configure_file has just written their sources, so installing needs no build step.
function(zeziziv_gzip_configured source output)
  configure_file(${source} "${output}" @ONLY)
  execute_process(COMMAND gzip -9nf "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Packaging: gzip of ${output} failed")
  endif()
endfunction()
zeziziv_gzip_configured(${zeziziv_packaging_dir}/zeziziv.1.in "${zeziziv_generated}/zeziziv.1")
zeziziv_gzip_configured(${zeziziv_packaging_dir}/zeziziv-service.1.in "${zeziziv_generated}/zeziziv-service.1")
zeziziv_gzip_configured(${zeziziv_packaging_dir}/changelog.in "${zeziziv_generated}/changelog")

# --- Install rules ---------------------------------------------------------------------
install(FILES "${ZEZIZIV_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT zeziziv)
install(FILES "${zeziziv_generated}/zeziziv.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zeziziv)

install(TARGETS zeziziv-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zeziziv-service)
install(FILES service/catalogue.tsv DESTINATION ${CMAKE_INSTALL_DATADIR}/zeziziv-service COMPONENT zeziziv-service)
install(FILES "${zeziziv_generated}/zeziziv-service.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT zeziziv-service)

foreach(package zeziziv zeziziv-service)
  install(FILES ${zeziziv_packaging_dir}/copyright "${zeziziv_generated}/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package})
endforeach()

# --- Debian packages -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeziziv)
set(CPACK_PACKAGE_VENDOR Pelora)
set(CPACK_PACKAGE_CONTACT "${ZEZIZIV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL zeziziv zeziziv-service)
set(CPACK_DEB_COMPONENT_INSTALL ON)

# cpack refuses a build that is not configured for the packages (cmake/PackagingChecks.cmake).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackagingChecks.cmake")
set(CPACK_ZEZIZIV_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_ZEZIZIV_SERVICE_CATALOGUE "${ZEZIZIV_SERVICE_CATALOGUE}")

set(CPACK_DEBIAN_PACKAGE_SOURCE zeziziv)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_ZEZIZIV_PACKAGE_NAME zeziziv)
set(CPACK_DEBIAN_ZEZIZIV_PACKAGE_SECTION video)
# The program loads libcurl at its first fetch rather than at start, so dpkg-shlibdeps
# cannot see it; 7.85 brought the protocol lists it sets.
set(CPACK_DEBIAN_ZEZIZIV_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# Not libraries, so dpkg-shlibdeps cannot find them: xdg-open hands addresses to the
# browser, and the window's Chinese texts need a CJK font.
set(CPACK_DEBIAN_ZEZIZIV_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk")
if(zeziziv_searches_stand_in)
  string(APPEND CPACK_DEBIAN_ZEZIZIV_PACKAGE_RECOMMENDS ", zeziziv-service")
else()
  set(CPACK_DEBIAN_ZEZIZIV_PACKAGE_SUGGESTS zeziziv-service)
endif()
set(CPACK_DEBIAN_ZEZIZIV_DESCRIPTION
"search for videos on the web and open them in the browser
A small desktop program for searching videos on the web. Type a keyword: the
program asks a video-search service for a page of results, lists their titles
and shows the selected result's thumbnail under its title.

A result opens in the web browser: its own video page, a resolver page that
plays it, or a parsing service that offers it for download. The program pages
through the results and plays or downloads nothing itself. Its window and
texts are in Chinese.")

set(CPACK_DEBIAN_ZEZIZIV-SERVICE_PACKAGE_NAME zeziziv-service)
set(CPACK_DEBIAN_ZEZIZIV-SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_ZEZIZIV-SERVICE_DESCRIPTION
"stand-in video-search service for zeziziv
Serves result pages, thumbnails and the other pages that zeziziv reads, in the
same markup as a real video-search service, on 127.0.0.1, so that the program
runs its whole job on a machine without internet. Its videos are made up.

A user of a real video-search service does not need this package.")

include(CPack)
