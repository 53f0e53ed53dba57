# `make package`: a Debian package of what `cmake --install` puts in place (the program, its
# desktop entry, its icon and its AppStream data), with dependencies read off the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvak)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <bugs@quorvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypted conversation between two people over TCP")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One copy listens, the other connects; both users type the same password, and every\nline is encrypted with Blowfish before it crosses the connection. Nothing is stored.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvane.example.org)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries the binary links, as dpkg-shlibdeps finds them; besides, the face that
# shows the forms' font (without it texts no longer fit their boxes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-freefont-ttf)
# Qt's Wayland platform, so that the program runs natively on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Installing and packing build nothing by themselves: `make package` builds the program first,
# and packing a built tree (as the package test does) does not build the whole suite again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
