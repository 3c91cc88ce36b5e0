# Installing the programs and packaging them.
#
# Linux program: `cmake --install` puts the program, its desktop entry, its
# AppStream metadata, the macro file type, the icons, the manual page, the
# bash completion and the docs under the prefix, and `cpack` makes a Debian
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
  # What the package, the manual page and the AppStream metadata say of the
  # program.
  set(KESTROW_SUMMARY "records keyboard and mouse input into macros and plays them back")
  set(KESTROW_DESCRIPTION_LINES
    "Kestrow records what you do with the keyboard and the mouse, anywhere on"
    "the desktop (X11, or any Wayland desktop through the kernel's input"
    "devices), into macro files (.mcr) and plays them back with the same"
    "timing from a playlist. A macro file is the same bytes for its Windows"
    "program, so macros recorded there play here and the other way round.")
  string(JOIN " " KESTROW_DESCRIPTION ${KESTROW_DESCRIPTION_LINES})

  # The manual page and the bash completion are made from the option table
  # that --help prints (ui/command_line_options.cpp), by a program built for
  # the build machine.
  add_executable(kestrow_docs ${KESTROW_LINUX}/kestrow_docs.cpp)
  target_link_libraries(kestrow_docs PRIVATE kestrow_logic)
  set(kestrow_man ${CMAKE_BINARY_DIR}/kestrow.1)
  set(kestrow_completion ${CMAKE_BINARY_DIR}/kestrow.bash-completion)
  add_custom_command(OUTPUT ${kestrow_man} ${kestrow_man}.gz
    COMMAND kestrow_docs man ${KESTROW_SUMMARY} ${KESTROW_DESCRIPTION} ${KESTROW_RELEASE_DATE} ${kestrow_man}
    COMMAND gzip -9nf -k ${kestrow_man}
    DEPENDS kestrow_docs VERBATIM COMMENT "Making the manual page kestrow.1")
  add_custom_command(OUTPUT ${kestrow_completion}
    COMMAND kestrow_docs bash-completion ${kestrow_completion}
    DEPENDS kestrow_docs VERBATIM COMMENT "Making the bash completion")
  # Debian's changelog, compressed as Debian wants it (-n: no name or time,
  # so that the same source makes the same package).
  set(kestrow_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${kestrow_changelog}
    COMMAND gzip -9nc ${KESTROW_LINUX}/changelog > ${kestrow_changelog}
    DEPENDS ${KESTROW_LINUX}/changelog VERBATIM)
  set(kestrow_readme ${CMAKE_BINARY_DIR}/README.md.gz)
  add_custom_command(OUTPUT ${kestrow_readme}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/README.md > ${kestrow_readme}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md VERBATIM)
  add_custom_target(kestrow_docs_files ALL DEPENDS ${kestrow_man}.gz ${kestrow_completion} ${kestrow_changelog}
                                                   ${kestrow_readme})
  set(kestrow_metainfo ${CMAKE_BINARY_DIR}/org.example.kestrow.metainfo.xml)
  configure_file(${KESTROW_LINUX}/kestrow.metainfo.xml.in ${kestrow_metainfo} @ONLY)

  if(KESTROW_BUILD_TESTS)
    # The manual page and the completion tell what --help tells.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME DocsAgreeWithHelp
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/docs_agree.py
                     $<TARGET_FILE:kestrow> ${kestrow_man} ${kestrow_completion})
    add_test(NAME BashCompletion
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/completion_test.sh ${kestrow_completion})
  endif()

  install(TARGETS kestrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KESTROW_LINUX}/kestrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KESTROW_LINUX}/kestrow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${kestrow_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${kestrow_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${kestrow_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME kestrow)
  install(FILES ${KESTROW_LINUX}/copyright ${kestrow_changelog} ${kestrow_readme}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrow)
  # The manual the README links to, as it is in the source (docs/), so that
  # the links between its pages and to its screenshots work.
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrow/docs
          FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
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
  # hicolor-icon-theme; the two maintainer scripts apply the udev rule at
  # once, and take it back at once when the package goes.
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE kestrow_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT kestrow_deb_arch)
    set(kestrow_deb_arch amd64)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kestrow)
  set(CPACK_PACKAGE_VENDOR Kestrow)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KESTROW_SUMMARY})
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${KESTROW_DESCRIPTION_LINES})
  set(CPACK_PACKAGE_CONTACT "Kestrow developers <kestrow@example.org>")
  # Stripped as Debian strips: symbols, and the compiler's notes too.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/strip_package.cmake)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
  set(CPACK_DEBIAN_PACKAGE_NAME kestrow)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${kestrow_deb_arch})
  set(CPACK_DEBIAN_FILE_NAME kestrow_${PROJECT_VERSION}_${kestrow_deb_arch}.deb)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KESTROW_LINUX}/postinst ${KESTROW_LINUX}/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # File, Edit as text opens a macro's text through xdg-open; the program
  # registers macro files for the user with update-mime-database; its window
  # is a native Wayland client in a Wayland session with Qt's Wayland plugin.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, qt6-wayland")
  include(CPack)
endif()
