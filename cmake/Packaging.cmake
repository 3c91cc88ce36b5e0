# Installing the programs and packaging them.
#
# Linux program: `cmake --install` puts the program, its desktop entry, the
# macro file type and the icons under the prefix, and `cpack` makes a Debian
# package of the same (dist/kestrow_<version>_<arch>.deb by scripts/package.sh).
# The Windows program is packaged by scripts/package.sh with NSIS
# (packaging/windows/kestrow.nsi); here it only gets its icon resource.

set(KESTROW_ICONS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons)

if(WIN32 AND TARGET kestrow)
  # The exe's icon comes in through the resource script; rebuild it when the
  # icon changes.
  set_source_files_properties(views/win32/kestrow.rc PROPERTIES OBJECT_DEPENDS ${KESTROW_ICONS}/kestrow.ico)
endif()

if(UNIX AND NOT APPLE AND KESTROW_BUILD_LINUX_PROGRAM)
  include(GNUInstallDirs)
  set(KESTROW_LINUX ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linux)
  set(KESTROW_MIME_ICON application-x-mcrfile-velmor)

  install(TARGETS kestrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KESTROW_LINUX}/kestrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KESTROW_LINUX}/kestrow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # The seat's user may play through /dev/uinput (the kernel-input backend).
  install(FILES ${KESTROW_LINUX}/70-kestrow-uinput.rules DESTINATION lib/udev/rules.d)
  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${KESTROW_ICONS}/kestrow-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/apps RENAME kestrow.png)
    install(FILES ${KESTROW_ICONS}/kestrow-macro-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/mimetypes RENAME ${KESTROW_MIME_ICON}.png)
  endforeach()
  install(FILES ${KESTROW_ICONS}/kestrow.svg DESTINATION ${hicolor}/scalable/apps)
  install(FILES ${KESTROW_ICONS}/kestrow-macro.svg
          DESTINATION ${hicolor}/scalable/mimetypes RENAME ${KESTROW_MIME_ICON}.svg)

  # The Debian package. Its Depends come from dpkg-shlibdeps (dpkg-dev) over
  # the libraries the program links: Qt 6 widgets (whose GUI library brings
  # the X11 platform plugin), libX11, libXtst, libXi, libinput, libevdev,
  # libudev and the C++ runtime. The menu, MIME and icon caches are
  # refreshed by the triggers of desktop-file-utils, shared-mime-info and
  # hicolor-icon-theme; the one maintainer script applies the udev rule at
  # once.
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE kestrow_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT kestrow_deb_arch)
    set(kestrow_deb_arch amd64)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kestrow)
  set(CPACK_PACKAGE_VENDOR Kestrow)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records keyboard and mouse input into macros and plays them back")
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrow records what you do with the keyboard and the mouse, anywhere on"
    "the desktop (X11, or any Wayland desktop through the kernel's input"
    "devices), into macro files (.mcr) and plays them back with the same"
    "timing from a playlist. A macro file is the same bytes for its Windows"
    "program, so macros recorded there play here and the other way round.")
  # File, Edit as text opens a macro's text through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  set(CPACK_PACKAGE_CONTACT "Kestrow developers <kestrow@example.org>")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
  set(CPACK_DEBIAN_PACKAGE_NAME kestrow)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${kestrow_deb_arch})
  set(CPACK_DEBIAN_FILE_NAME kestrow_${PROJECT_VERSION}_${kestrow_deb_arch}.deb)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KESTROW_LINUX}/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The program registers macro files for the user with update-mime-database;
  # its window is a native Wayland client in a Wayland session with Qt's
  # Wayland plugin.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, qt6-wayland")
  include(CPack)
endif()
