# Where `cmake --install` puts the programs, the launcher, the icons and the manual pages, and
# the Debian package that CPack builds from the same rules (scripts/package.sh).
# Included after src/app so that the window program's target is known here.
include(GNUInstallDirs)

set(ZELBRIN_APP_ID "org.zelbrin.Zelbrin")
set(ZELBRIN_MAINTAINER "Zelbrin developers <zelbrin@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(ZELBRIN_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/zelbrin")
# Where bash-completion looks for a command's completion when it is first completed.
set(ZELBRIN_COMPLETION_DIR "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")

# Manual pages go out compressed, as Debian wants them; -n keeps the package reproducible.
# An optional second argument names the language of a translated page (man/<language>/).
function(zelbrin_man_page name)
  set(folder "")
  if(ARGC GREATER 1)
    set(folder "${ARGV1}/")
  endif()
  set(source "${PROJECT_SOURCE_DIR}/man/${folder}${name}")
  set(packed "${PROJECT_BINARY_DIR}/man/${folder}${name}.gz")
  add_custom_command(
    OUTPUT "${packed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man/${folder}"
    COMMAND gzip -9n -c "${source}" > "${packed}"
    DEPENDS "${source}"
    VERBATIM)
  install(FILES "${packed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/${folder}man1")
  set_property(GLOBAL APPEND PROPERTY ZELBRIN_MAN_PAGES "${packed}")
endfunction()

set(zelbrin_installed_targets "")
if(TARGET zelbrin-cli)
  install(TARGETS zelbrin-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  zelbrin_man_page(zelbrin-cli.1)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/completions/zelbrin-cli"
          DESTINATION "${ZELBRIN_COMPLETION_DIR}")
  list(APPEND zelbrin_installed_targets zelbrin-cli)
endif()

if(TARGET zelbrin)
  install(TARGETS zelbrin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  zelbrin_man_page(zelbrin.1)
  zelbrin_man_page(zelbrin.1 de)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/completions/zelbrin" DESTINATION "${ZELBRIN_COMPLETION_DIR}")
  list(APPEND zelbrin_installed_targets zelbrin)

  set(res "${PROJECT_SOURCE_DIR}/resources")
  install(FILES "${res}/${ZELBRIN_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
  install(FILES "${res}/${ZELBRIN_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
  # The RIFF MIDI type (.rmi), which the shared MIME database lacks.
  install(FILES "${res}/zelbrin-mime.xml" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/mime/packages"
          RENAME zelbrin.xml)
  install(FILES "${res}/icons/zelbrin.svg" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
  install(DIRECTORY "${res}/icons/hicolor/" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor"
          FILES_MATCHING PATTERN "*.png")
endif()

if(zelbrin_installed_targets)
  # Debian's changelog and copyright belong to every installation of the package.
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
  add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/debian/changelog.gz"
    COMMAND gzip -9n -c "${PROJECT_BINARY_DIR}/debian/changelog" > "${PROJECT_BINARY_DIR}/debian/changelog.gz"
    DEPENDS "${PROJECT_BINARY_DIR}/debian/changelog"
    VERBATIM)
  install(FILES "${PROJECT_BINARY_DIR}/debian/changelog.gz" "${PROJECT_SOURCE_DIR}/cmake/debian/copyright"
          DESTINATION "${ZELBRIN_DOC_DIR}")

  get_property(man_pages GLOBAL PROPERTY ZELBRIN_MAN_PAGES)
  add_custom_target(zelbrin_docs ALL DEPENDS ${man_pages} "${PROJECT_BINARY_DIR}/debian/changelog.gz")
  # Everything that the install rules take, so a package build need not build the tests.
  add_custom_target(zelbrin_installables DEPENDS ${zelbrin_installed_targets} zelbrin_docs)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelbrin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZELBRIN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MIDI file and karaoke player in German or English")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelbrin plays Standard MIDI Files (.mid), karaoke files (.kar) and RIFF MIDI
files (.rmi) on a hardware synthesizer, a software synthesizer or its own
built-in General MIDI synthesizer. It shows every track with its notes and
karaoke lyrics in which the sung syllables turn green, and lists the events,
tempo changes, SysEx messages and texts of a song. Its window speaks German
or English, following the desktop.
.
zelbrin-cli reads, checks, plays and renders MIDI files without a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt, ALSA, FluidSynth and libsndfile come from the linked libraries; the platform plugins and a General MIDI
# sound font are loaded at run time, so they are named here: the smallest GM font as the
# dependency, the fuller one as a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET zelbrin)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, timgm6mb-soundfont | sf2-soundfont-gm")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | sf2-soundfont-gm")
endif()
# Lyrics in Japanese, Chinese and Korean need a face with those letters; the karaoke panel falls
# back to Noto CJK.
# Qt's own translations put the file dialogs and standard buttons into the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm, fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
