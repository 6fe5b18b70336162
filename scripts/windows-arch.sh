# Sourced by the Windows scripts: what each Windows build is.
#   windows_arch ARCH   (x64 or x86) sets
#     win_folder     the build folder (build-win, build-win-x86)
#     win_toolchain  CMake's tool-chain file
#     win_jpeg       the --windows flavour of build-libjpeg.sh and its prefix
#     win_sodium     the --windows flavour of build-libsodium.sh and its prefix
#     win_triplet    the mingw-w64 tools' prefix (x86_64-w64-mingw32, ...)
windows_arch() {
  case "$1" in
    x64)
      win_folder=build-win
      win_toolchain=cmake/mingw-w64-x86_64.cmake
      win_jpeg=(--windows build-win/libjpeg)
      win_sodium=(--windows build-win/libsodium)
      win_triplet=x86_64-w64-mingw32
      ;;
    x86)
      win_folder=build-win-x86
      win_toolchain=cmake/mingw-w64-i686.cmake
      win_jpeg=(--windows-x86 build-win-x86/libjpeg)
      win_sodium=(--windows-x86 build-win-x86/libsodium)
      win_triplet=i686-w64-mingw32
      ;;
    *)
      echo "unknown Windows build '$1' (x64 or x86)" >&2
      return 2
      ;;
  esac
}
