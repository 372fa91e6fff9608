# The libraries behind the decoders of today's picture kinds and the colour
# profiles; ZELVORA_PICTURE_LIBRARIES lists their imported targets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif>=1.12)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4>=4.5)
# The thread-safe build: pictures are decoded on several threads at once.
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# Only its parser of AV1 sequence headers: libheif does not say an alpha
# picture's range.
pkg_check_modules(DAV1D REQUIRED IMPORTED_TARGET dav1d)
set(ZELVORA_PICTURE_LIBRARIES PkgConfig::LIBHEIF PkgConfig::LIBWEBP PkgConfig::LIBPNG
    PkgConfig::LIBTIFF PkgConfig::LIBRAW PkgConfig::LCMS2 PkgConfig::DAV1D)
