# libjpeg as JPEG::JPEG: Debian's on Linux; the static library that
# scripts/build-libjpeg.sh makes from Debian's source where
# LCDWALL_JPEG_PREFIX names it (the Windows cross-build, the fuzz build).
if(LCDWALL_JPEG_PREFIX)
  add_library(JPEG::JPEG STATIC IMPORTED)
  set_target_properties(JPEG::JPEG PROPERTIES
    IMPORTED_LOCATION ${LCDWALL_JPEG_PREFIX}/lib/libjpeg.a
    INTERFACE_INCLUDE_DIRECTORIES ${LCDWALL_JPEG_PREFIX}/include)
else()
  find_package(JPEG REQUIRED)
endif()
