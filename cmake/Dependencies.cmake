# Every library comes from Debian's packages (scripts/deps/*.txt).
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(fmt REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(LibXslt REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# The PDF text layer finds fonts by family and measures and embeds them.
pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET fontconfig freetype2)
# Rendered images are written in the output formats with Magick++ (ImageMagick 6).
pkg_check_modules(MAGICKPP REQUIRED IMPORTED_TARGET Magick++)
# Fetched mail is parsed with GMime 3.
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
# The dialog monitor sees an X11 desktop's windows with Xlib and clicks with XTest.
pkg_check_modules(XLIBS REQUIRED IMPORTED_TARGET x11 xtst)
# Images for conversions are decoded and encoded with libjpeg-turbo, libpng and libtiff.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
