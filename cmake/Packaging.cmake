# Manual pages and bash completion made from the programs' --help in the build, the documents a
# Debian package carries, and the package itself (CPack: cmake --build --preset release --target
# package, or make package).

set(QUORVEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QUORVEL_DOCS_DIR ${PROJECT_BINARY_DIR}/packaging)
# The package's own name, also its folder under share/doc.
set(QUORVEL_PACKAGE_NAME quorvel)

# Where bash-completion looks for completions, below the install prefix: its pkg-config file
# names an absolute folder under its own prefix, and the part after that prefix is kept, so that
# an install to ~/.local stays inside ~/.local.
set(QUORVEL_COMPLETIONSDIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(_completions_dir bash-completion completionsdir)
  pkg_get_variable(_completions_prefix bash-completion prefix)
  if(_completions_dir AND _completions_prefix)
    string(REGEX REPLACE "/$" "" _completions_prefix "${_completions_prefix}")
    string(FIND "${_completions_dir}" "${_completions_prefix}/" _at)
    if(_at EQUAL 0)
      string(LENGTH "${_completions_prefix}/" _length)
      string(SUBSTRING "${_completions_dir}" ${_length} -1 QUORVEL_COMPLETIONSDIR)
    endif()
  endif()
endif()

# Man pages and completion run the three programs, so they are made only where those run.
if(UNIX AND NOT CMAKE_CROSSCOMPILING AND TARGET quorvel AND TARGET quorvel-snap AND TARGET quorvel-demo)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_generator ${QUORVEL_PACKAGING_DIR}/quorvel-docs.py)
  set(_changelog ${QUORVEL_PACKAGING_DIR}/changelog)
  set(_outputs)
  foreach(program quorvel quorvel-snap quorvel-demo)
    set(_page ${QUORVEL_DOCS_DIR}/man/${program}.1)
    set(_completion ${QUORVEL_DOCS_DIR}/completions/${program})
    add_custom_command(
      OUTPUT ${_page} ${_page}.gz ${_completion}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_DOCS_DIR}/man ${QUORVEL_DOCS_DIR}/completions
      COMMAND Python3::Interpreter ${_generator} man ${program} --bin $<TARGET_FILE_DIR:${program}>
              --snap $<TARGET_FILE:quorvel-snap> --version ${PROJECT_VERSION} --changelog ${_changelog}
              --out ${_page}
      COMMAND Python3::Interpreter ${_generator} gzip ${_page} --out ${_page}.gz
      COMMAND Python3::Interpreter ${_generator} completion ${program} --bin $<TARGET_FILE_DIR:${program}>
              --snap $<TARGET_FILE:quorvel-snap> --out ${_completion}
      DEPENDS ${program} quorvel-snap ${_generator} ${_changelog}
      COMMENT "Manual page and bash completion of ${program}"
      VERBATIM)
    list(APPEND _outputs ${_page} ${_page}.gz ${_completion})
    install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${_completion} DESTINATION ${QUORVEL_COMPLETIONSDIR})
  endforeach()

  # The Debian changelog, compressed as Debian's policy asks (gzip -9n).
  set(_changelog_gz ${QUORVEL_DOCS_DIR}/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${_changelog_gz}
    COMMAND Python3::Interpreter ${_generator} gzip ${_changelog} --out ${_changelog_gz}
    DEPENDS ${_generator} ${_changelog}
    VERBATIM)
  list(APPEND _outputs ${_changelog_gz})
  add_custom_target(quorvel_docs ALL DEPENDS ${_outputs})

  set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QUORVEL_PACKAGE_NAME})
  install(FILES ${QUORVEL_PACKAGING_DIR}/copyright ${_changelog_gz} DESTINATION ${_docdir})
  # The lintian tags the package overrides, each with its reason above it.
  install(FILES ${QUORVEL_PACKAGING_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${QUORVEL_PACKAGE_NAME})
endif()

# ---- The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUORVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <maintainers@users.noreply.c-seed-d7edfd43.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live viewer for raw data in process memory and files")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${QUORVEL_PACKAGE_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The Debian revision of the package: the package is made apart from the sources (not a Debian
# native package), so its changelog is changelog.Debian.gz. quorvel_1.0.9-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QUORVEL_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description, below the summary: paragraphs separated by an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvel shows raw data that lives in the memory of another running
process, or in a file, while that data changes: an array of numbers as a
line graph, a raster of pixels in one of twelve colour formats as an image
that can be zoomed and scrolled, or a run of bytes as a hexadecimal grid.
Sizes, counts, strides and ranges are arithmetic expressions. It only ever
reads: it never writes to the process or to the file.

This package holds the desktop program quorvel, quorvel-snap (the same
read and rendering without a window, writing PNG, raw bytes or a hex
dump) and quorvel-demo (a process with live data to try them on).")

# ---- The Windows download: a zip of the three programs, the README, the licences and what the
# LGPL asks of the statically linked Qt (packaging/windows/QT-LICENSE.txt). Programs at the top.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${QUORVEL_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  if(TARGET quorvel)
    install(FILES ${QUORVEL_PACKAGING_DIR}/windows/QT-LICENSE.txt DESTINATION .)
    # Debian's texts of the licences and its record of qt6-base's copyrights.
    install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.0.txt)
    install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.0.txt)
    install(FILES /usr/share/doc/qt6-base-dev-tools/copyright DESTINATION licenses RENAME Qt-copyright.txt)
  endif()
endif()
include(CPack)
