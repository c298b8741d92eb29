# Every third-party library the project uses, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 REQUIRED)
# The HTML/CSS engine of the web view (Debian's package ships its CMake targets, no include path).
find_package(litehtml REQUIRED)

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pango fontconfig)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(V4LCONVERT REQUIRED IMPORTED_TARGET libv4lconvert)
# The network monitor asks NetworkManager whether the connection is metered.
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
# The sample server scales its photographs to the size a link asks for.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)

# OpenCV: only core and imgproc are installed, which ship no CMake package.
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(ff_opencv INTERFACE)
target_include_directories(ff_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(ff_opencv INTERFACE ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})

# cpp-httplib: the distribution ships it as a compiled library built with OpenSSL, zlib and brotli
# support. Its pkg-config file carries the matching CPPHTTPLIB_* definitions, which every user
# must share or the classes' layouts differ from the library's.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(ff_httplib INTERFACE)
target_include_directories(ff_httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_link_libraries(ff_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

if(FILMFRAME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FILMFRAME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
