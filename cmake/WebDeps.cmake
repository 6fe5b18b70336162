# What the web listener builds on, as two targets:
#   lcdwall_web_headers  Boost (Asio, Beast) and nlohmann/json, header-only,
#                        with what Asio needs to link and, on Windows, the
#                        Windows version it is built for
#   lcdwall_sodium       libsodium (argon2id password hashes)
# On Linux both come from Debian's packages (libboost1.81-dev,
# nlohmann-json3-dev, libsodium-dev). The Windows cross-builds use the same
# Debian headers, and the static libsodium that scripts/build-libsodium.sh
# makes from Debian's source where LCDWALL_SODIUM_PREFIX names it.
set(LCDWALL_SODIUM_PREFIX "" CACHE PATH "Where a static libsodium of scripts/build-libsodium.sh is installed")

if(WIN32)
  # The headers are Debian's own, in /usr/include; but that folder cannot go
  # on a mingw compiler's include path, as its C library's and Linux's
  # headers would be found in place of mingw-w64's. A folder of our own in
  # the build folder holds only links to the two, and that one goes on it.
  set(LCDWALL_WEB_HEADERS_FROM /usr/include CACHE PATH
      "Where the Windows builds take Debian's boost/ and nlohmann/ headers from")
  set(from ${LCDWALL_WEB_HEADERS_FROM})
  if(NOT EXISTS ${from}/boost/version.hpp OR NOT EXISTS ${from}/nlohmann/json.hpp)
    message(FATAL_ERROR "Boost or nlohmann/json headers not found in ${from}: "
                        "bash scripts/install-deps.sh installs them")
  endif()
  # The same versions as the Linux build asks for: Boost 1.81 or newer,
  # nlohmann/json 3.
  file(STRINGS ${from}/boost/version.hpp boost_version REGEX "^#define BOOST_VERSION [0-9]+")
  string(REGEX REPLACE ".* ([0-9]+)$" "\\1" boost_version "${boost_version}")
  if(boost_version LESS 108100)
    message(FATAL_ERROR "Boost 1.81 or newer is needed; ${from}/boost is ${boost_version}")
  endif()
  file(STRINGS ${from}/nlohmann/detail/abi_macros.hpp json_major
       REGEX "^#define NLOHMANN_JSON_VERSION_MAJOR [0-9]+")
  string(REGEX REPLACE "^#define NLOHMANN_JSON_VERSION_MAJOR ([0-9]+).*" "\\1" json_major "${json_major}")
  if(NOT json_major EQUAL 3)
    message(FATAL_ERROR "nlohmann/json 3 is needed; ${from}/nlohmann is '${json_major}'")
  endif()
  set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
  file(MAKE_DIRECTORY ${web_headers})
  foreach(name boost nlohmann)
    file(CREATE_LINK ${from}/${name} ${web_headers}/${name} SYMBOLIC)
  endforeach()

  # Imported: its folder is a system one (-isystem), so that our warnings
  # (errors in our test builds) stay on our own code.
  add_library(lcdwall_web_headers INTERFACE IMPORTED)
  # Built for Windows 7 SP1, the oldest Windows the program runs on, where
  # mingw-w64's headers would assume Windows 10: Asio needs nothing newer
  # (its I/O completion ports, AcceptEx and ConnectEx are there since XP,
  # the CancelIoEx it calls from Vista on), so nothing of it is turned off,
  # and the Windows headers then hide from these sources what Windows 7
  # lacks. Asio links WinSock (ws2_32) and AcceptEx's mswsock.
  #
  # A Debug build's -O0 leaves every one of Beast's many small templates a
  # function of its own: an object with HTTP and WebSocket in it has more
  # sections than a COFF object may (32767), and with -Wa,-mbig-obj more
  # section names than its string table can address. -Og inlines enough of
  # them and still debugs well.
  set_target_properties(lcdwall_web_headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${web_headers}
    INTERFACE_COMPILE_DEFINITIONS "_WIN32_WINNT=0x0601;WINVER=0x0601"
    INTERFACE_COMPILE_OPTIONS "$<$<CONFIG:Debug>:-Og>"
    INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")

  if(NOT LCDWALL_SODIUM_PREFIX)
    message(FATAL_ERROR "LCDWALL_SODIUM_PREFIX is not set: the Windows builds link the libsodium "
                        "of scripts/build-libsodium.sh (scripts/windows-build.sh builds it)")
  endif()
  if(NOT EXISTS ${LCDWALL_SODIUM_PREFIX}/lib/libsodium.a)
    message(FATAL_ERROR "No libsodium in ${LCDWALL_SODIUM_PREFIX}: scripts/build-libsodium.sh makes it")
  endif()
  # SODIUM_STATIC: the headers then declare no dllimport. Its random bytes
  # come from RtlGenRandom, which is advapi32's SystemFunction036.
  add_library(lcdwall_sodium STATIC IMPORTED)
  set_target_properties(lcdwall_sodium PROPERTIES
    IMPORTED_LOCATION ${LCDWALL_SODIUM_PREFIX}/lib/libsodium.a
    INTERFACE_INCLUDE_DIRECTORIES ${LCDWALL_SODIUM_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
    INTERFACE_LINK_LIBRARIES advapi32)
else()
  find_package(Boost 1.81 REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(Threads REQUIRED)
  add_library(lcdwall_web_headers INTERFACE IMPORTED)
  set_target_properties(lcdwall_web_headers PROPERTIES
    INTERFACE_LINK_LIBRARIES "Boost::headers;nlohmann_json::nlohmann_json;Threads::Threads")

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LCDWALL_SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(lcdwall_sodium INTERFACE IMPORTED)
  set_target_properties(lcdwall_sodium PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::LCDWALL_SODIUM)
endif()
