# `make package`: a Debian package of what `cmake --install` puts in place (the program, its
# manual page, its desktop entry, its icon, its AppStream data, its copyright file and
# changelog), with dependencies read off the binary. It passes lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvak)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <bugs@quorvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypted conversation between two people over TCP")
# Each line at most 80 characters, as Debian's tools show it; what the two channels protect, as
# the README's Security section says it.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "One copy listens, the other connects; both users type the same password."
  "Two copies of this version agree on fresh keys from the password with a"
  "password-authenticated key exchange (CPace) and send every line encrypted and"
  "authenticated: a line changed, replayed or dropped on the way fails its check,"
  "recorded traffic gives no way to test passwords offline, and a check code to"
  "compare aloud shows a man in the middle. With an older copy it speaks the old"
  "protocol, Blowfish under the password, which hides the text from onlookers but"
  "does not prove a line unchanged; old peers can be refused. Nothing is stored."
  "."
  "It shows a window on an X11 or Wayland desktop, or the same window as text in"
  "a terminal, and can open the listening port on the home router.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvane.example.org)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries the binary links, as dpkg-shlibdeps finds them; besides, the face that
# shows the forms' font (without it texts do not fit their boxes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-freefont-ttf)
# Qt's Wayland platform, so that the program runs natively on a Wayland desktop; a colour emoji
# face, which the window falls back to for the emoji that peers send; tor, for listening on and
# connecting to onion addresses.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-color-emoji, tor")
# Installing and packing build nothing by themselves: `make package` builds the program first,
# and packing a built tree (as the package test does) does not build the whole suite again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
