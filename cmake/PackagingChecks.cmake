# Read by cpack before it makes a package. The packages install under /usr, so a build
# whose manual pages name other paths, or whose service looks for its catalogue anywhere
# but the installed copy, would give packages that lie or fail: refuse it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(zeziziv_package_catalogue "${CPACK_PACKAGING_INSTALL_PREFIX}/share/zeziziv-service/catalogue.tsv")
  if(NOT CPACK_ZEZIZIV_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX OR
     NOT CPACK_ZEZIZIV_SERVICE_CATALOGUE STREQUAL zeziziv_package_catalogue)
    message(FATAL_ERROR
      "This build is not configured for Debian packages: CMAKE_INSTALL_PREFIX is "
      "'${CPACK_ZEZIZIV_INSTALL_PREFIX}' and ZEZIZIV_SERVICE_CATALOGUE "
      "'${CPACK_ZEZIZIV_SERVICE_CATALOGUE}', where the packages need "
      "'${CPACK_PACKAGING_INSTALL_PREFIX}' and '${zeziziv_package_catalogue}'. "
      "scripts/package.sh configures and builds them right.")
  endif()
endif()
