# The installed layout beyond the programs and their data (desktop entry,
# AppStream data, icons, man pages, the package's own documents) and the
# Debian package that `cpack -G DEB` makes from it.

include(GNUInstallDirs)
set(ZELVORA_APP_ID org.zelvora.Zelvora)
set(ZELVORA_PACKAGING_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(ZELVORA_PACKAGING_BINARY ${CMAKE_BINARY_DIR}/packaging)
set(ZELVORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zelvora)

# zelvora_gzip(SOURCE TARGET_FILE_VAR): SOURCE compressed as Debian wants it
# (best, without name and time stamp, so that the package is reproducible).
function(zelvora_gzip source result)
  get_filename_component(name ${source} NAME)
  set(plain ${ZELVORA_PACKAGING_BINARY}/gz/${name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  set(${result} ${plain}.gz PARENT_SCOPE)
endfunction()

# zelvora_man_page(PROGRAM NAME [INCLUDE_FILE]): PROGRAM.1 made from its
# --help and --version by help2man, so that it never says other than the
# program, and installed gzipped.
find_program(HELP2MAN help2man)
function(zelvora_man_page program name)
  if(NOT TARGET ${program})
    return()
  endif()
  if(NOT HELP2MAN OR CMAKE_CROSSCOMPILING)
    message(WARNING "help2man not found: ${program}.1 is neither made nor installed")
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/${program}.1)
  set(include_args)
  if(ARGC GREATER 2)
    set(include_args --include ${ARGV2})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${HELP2MAN} --no-info --no-discard-stderr --name ${name} ${include_args}
            --output ${page} $<TARGET_FILE:${program}>
    DEPENDS ${program} ${ARGV2}
    COMMENT "Making the man page ${program}.1"
    VERBATIM)
  zelvora_gzip(${page} packed)
  add_custom_target(${program}-man ALL DEPENDS ${page} ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

zelvora_man_page(zelvora-make "make a static web gallery from pictures"
                 ${CMAKE_SOURCE_DIR}/src/cli/zelvora-make.h2m)
zelvora_man_page(zelvora "make a static web gallery from pictures in five steps"
                 ${ZELVORA_PACKAGING_SOURCE}/zelvora.h2m)

if(ZELVORA_BUILD_UI)
  install(FILES ${ZELVORA_PACKAGING_SOURCE}/${ZELVORA_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${ZELVORA_PACKAGING_SOURCE}/${ZELVORA_APP_ID}.metainfo.xml.in
                 ${ZELVORA_PACKAGING_BINARY}/${ZELVORA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${ZELVORA_PACKAGING_BINARY}/${ZELVORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon: the drawing itself, and the sizes that menus and software
  # centres ask for, drawn from it at build time.
  set(icon_source ${ZELVORA_PACKAGING_SOURCE}/${ZELVORA_APP_ID}.svg)
  set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${icon_source} DESTINATION ${icon_root}/scalable/apps)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icon_files)
    foreach(size 48 128 256)
      set(png ${ZELVORA_PACKAGING_BINARY}/icons/${size}/${ZELVORA_APP_ID}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_source}
        DEPENDS ${icon_source} VERBATIM)
      list(APPEND icon_files ${png})
      install(FILES ${png} DESTINATION ${icon_root}/${size}x${size}/apps)
    endforeach()
    add_custom_target(zelvora-icons ALL DEPENDS ${icon_files})
  else()
    message(WARNING "rsvg-convert not found: the icon is installed as SVG only")
  endif()
endif()

# The package's changelog and copyright, the latter with the licence text
# of LICENSE.
configure_file(${ZELVORA_PACKAGING_SOURCE}/changelog.in ${ZELVORA_PACKAGING_BINARY}/changelog @ONLY)
zelvora_gzip(${ZELVORA_PACKAGING_BINARY}/changelog changelog_packed)
add_custom_target(zelvora-changelog ALL DEPENDS ${changelog_packed})
file(READ ${CMAKE_SOURCE_DIR}/LICENSE ZELVORA_LICENSE_TEXT)
string(STRIP "${ZELVORA_LICENSE_TEXT}" ZELVORA_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" ZELVORA_LICENSE_TEXT "${ZELVORA_LICENSE_TEXT}")
string(REPLACE "\n" "\n " ZELVORA_LICENSE_TEXT " ${ZELVORA_LICENSE_TEXT}")
configure_file(${ZELVORA_PACKAGING_SOURCE}/copyright.in ${ZELVORA_PACKAGING_BINARY}/copyright @ONLY)
install(FILES ${changelog_packed} ${ZELVORA_PACKAGING_BINARY}/copyright DESTINATION ${ZELVORA_DOC_DIR})

# cpack -G DEB: zelvora_<version>_<arch>.deb. Its Depends line is what
# dpkg-shlibdeps finds the programs linked against, plus Qt's window-system
# plugins, which Qt only recommends.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VENDOR "The Zelvora developers")
set(CPACK_PACKAGE_CONTACT "The Zelvora developers <feedback@zelvora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wizard that turns pictures into a static web gallery")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zelvora makes a static web gallery from a set of pictures: pages of
thumbnails, one page per picture, thumbnails with a frame and a shadow,
and copies of the pictures, converted or reduced. A five-step wizard
(zelvora) leads through it; zelvora-make makes the same gallery from the
command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.zelvora.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Without an icon theme every file in step 1's list shows the same page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "www-browser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
