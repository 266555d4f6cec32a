# Installing TORVEK where Debian programs live (the program, its manual page made from
# docs/manual.md, a desktop entry with an icon drawn by the program itself, the docs), and the
# Debian package made from that installation with CPack.
include(GNUInstallDirs)

# The Maintainer of the packages and of their changelog: from DEBFULLNAME and DEBEMAIL as
# Debian's own tools take them (cmake/maintainer.cmake), a placeholder when they are not set;
# given explicitly, it wins.
set(TORVEK_PACKAGE_MAINTAINER "" CACHE STRING
    "The packages' Maintainer (empty: from DEBFULLNAME and DEBEMAIL, else a placeholder)")
include(${CMAKE_SOURCE_DIR}/cmake/maintainer.cmake)
torvek_maintainer(TORVEK_MAINTAINER "${TORVEK_PACKAGE_MAINTAINER}"
                  "TORVEK developers <torvek@example.org>")
message(STATUS "Package maintainer: ${TORVEK_MAINTAINER}")

install(TARGETS torvek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(doc_dir ${CMAKE_INSTALL_DOCDIR})  # share/doc/torvek
set(data_out ${CMAKE_BINARY_DIR}/install-data)
set(manual ${CMAKE_SOURCE_DIR}/docs/manual.md)
file(GLOB manual_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/*.png)

find_program(TORVEK_PANDOC pandoc)
find_program(TORVEK_CONVERT convert)
find_program(TORVEK_GZIP gzip)
if(NOT TORVEK_PANDOC OR NOT TORVEK_CONVERT OR NOT TORVEK_GZIP)
  message(FATAL_ERROR "The manual page and the icon need pandoc, ImageMagick and gzip "
                      "(./build.sh installs them), or configure with -DTORVEK_INSTALL_DATA=OFF")
endif()

# The manual page, made from the same source as the manual so that the two never disagree.
add_custom_command(
  OUTPUT ${data_out}/torvek.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${data_out}
  COMMAND ${TORVEK_PANDOC} --standalone --from markdown --to man
          --lua-filter ${CMAKE_SOURCE_DIR}/packaging/man-page.lua
          --metadata title=TORVEK --metadata section=1 --metadata "header=TORVEK Manual"
          --metadata "footer=torvek ${PROJECT_VERSION}"
          --metadata=htmlmanual:manual.html
          --output ${data_out}/torvek.1 ${manual}
  COMMAND ${TORVEK_GZIP} -9nf ${data_out}/torvek.1
  DEPENDS ${manual} ${CMAKE_SOURCE_DIR}/packaging/man-page.lua
  COMMENT "Manual page from docs/manual.md")

# The manual with its pictures inside, for reading in a browser.
add_custom_command(
  OUTPUT ${data_out}/manual.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${data_out}
  COMMAND ${TORVEK_PANDOC} --standalone --self-contained --toc --from markdown --to html5
          --metadata "title=TORVEK manual" --resource-path ${CMAKE_SOURCE_DIR}/docs
          --output ${data_out}/manual.html ${manual}
  DEPENDS ${manual} ${manual_pictures}
  COMMENT "HTML manual from docs/manual.md")

# The icon, from the program's own snapshot of a linkage.
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_files)
foreach(size ${icon_sizes})
  list(APPEND icon_files ${data_out}/icons/${size}x${size}/apps/torvek.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-icons.sh $<TARGET_FILE:torvek> ${data_out}/icons
  DEPENDS torvek ${CMAKE_SOURCE_DIR}/packaging/make-icons.sh
          ${CMAKE_SOURCE_DIR}/packaging/icon.keys
  COMMENT "Icon from the program's own picture of a linkage")

configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${data_out}/changelog @ONLY)
add_custom_command(
  OUTPUT ${data_out}/changelog.gz
  COMMAND ${TORVEK_GZIP} -9nkf ${data_out}/changelog
  DEPENDS ${data_out}/changelog)

add_custom_target(torvek_install_data ALL
  DEPENDS ${data_out}/torvek.1.gz ${data_out}/manual.html ${icon_files} ${data_out}/changelog.gz)

install(FILES ${data_out}/torvek.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvek.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The studio (`torvek studio`): its page, modules and WebAssembly, made by the browser build
# (./build.sh web, which ./build.sh package runs first) and staged alone in build-web/studio/,
# with a desktop entry of its own. Without that build there is no studio to install.
set(TORVEK_STUDIO_DIR ${CMAKE_SOURCE_DIR}/build-web/studio CACHE PATH
    "The browser build's staged studio, installed in share/torvek/studio")
if(EXISTS ${TORVEK_STUDIO_DIR}/studio.html)
  install(DIRECTORY ${TORVEK_STUDIO_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/torvek/studio
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/torvek-studio.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
else()
  message(STATUS "No studio in ${TORVEK_STUDIO_DIR} (./build.sh web makes it): not installed")
endif()
install(DIRECTORY ${data_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${manual} ${data_out}/manual.html
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${data_out}/changelog.gz
        DESTINATION ${doc_dir})
if(TORVEK_PYTHON)
  # Every Debian package carries its copyright and changelog in a folder of its own name.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${data_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-torvek COMPONENT python)
endif()
install(FILES ${manual_pictures} DESTINATION ${doc_dir}/manual)
# The doc-base entry, which only Debian's own /usr is searched for, names the manual there.
set(DEBIAN_DOCDIR /usr/${CMAKE_INSTALL_DOCDIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/doc-base.in ${data_out}/torvek-manual @ONLY)
install(FILES ${data_out}/torvek-manual DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base)
file(GLOB example_keys CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/*.keys)
install(FILES ${example_keys} ${CMAKE_SOURCE_DIR}/docs/manual/pictures.sh
        DESTINATION ${doc_dir}/examples)
file(GLOB readme_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png
     ${CMAKE_SOURCE_DIR}/docs/*.svg)
install(FILES ${readme_pictures} DESTINATION ${doc_dir}/docs)

# The Debian packages: torvek_VERSION_amd64.deb (the program) and, with the Python module,
# python3-torvek_VERSION_amd64.deb, one package per install component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL torvek)
set(CPACK_DEBIAN_TORVEK_PACKAGE_NAME torvek)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TORVEK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "displacement analysis of coupler-driven four-bar linkages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TORVEK is an interactive, keyboard-driven program for the displacement
analysis of a planar four-bar linkage driven by its coupler. Type the first
position of the linkage (two fixed pivots, two moving pivots and, if wanted,
a coupler point); TORVEK turns the coupler through a range of angles, prints
a paged table of the positions with the instant centre and the coupler point,
and draws all positions superimposed, the fixed centrode or the coupler curve.

It re-creates a DOS-era program exactly, down to its dialogue and number
formats, and runs in a window, in any terminal (pictures in Unicode braille),
or headless from a key script; torvek --linkage FILE types a saved linkage
into its dialogue.

Its modes, each a command of its own:
 - torvek: the interactive program described above;
 - torvek analyse (or analyze): any link as the driver, in double precision,
   with velocities, accelerations, the transmission angle, the Grashof type,
   limit positions and both centrodes, as a table, CSV, JSON and SVG charts;
   the linkage given by its points, by its four link lengths as a textbook
   gives them, or read from a small JSON linkage file;
 - torvek synthesise (or synthesize): designs a four-bar for two to five
   coupler poses, a function of the crank's angle or a path of the coupler
   point, every design checked by the analysis and kept as a linkage file;
 - torvek studio: the studio, a page served on 127.0.0.1 and opened in the
   browser, where a linkage is drawn, dragged, animated, charted, designed,
   saved and shared, over the same analysis and synthesis cores.

The manual, with a first session step by step: man torvek.")
# One package per component: CPack would put the one summary before every package's
# description, so each component's description starts with its own synopsis instead.
set(CPACK_DEBIAN_TORVEK_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
if(TORVEK_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-torvek)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE amd64)
  # dh-python's dependencies of an extension module built for one Python version (the script
  # below adds the libraries the module links).
  math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
  set(python_version ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
  set(CPACK_TORVEK_PYTHON_DEPENDS "python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor}), \
python3 (>= ${python_version}~), python3:any, python3-numpy")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "four-bar linkage analysis and synthesis for Python 3
TORVEK's analysis and synthesis cores as the Python module torvek: a planar
four-bar linkage in, every position with its velocities, accelerations,
transmission angle and instant centre out as NumPy arrays, with the
linkage's Grashof type, limit positions and other facts. The numbers are
those of the torvek program's analyse command, whose CSV and plots the
module writes too.")
endif()
# The binaries are stripped as Debian strips them, and the dependencies are worked out from the binaries by dpkg-shlibdeps, in the script below:
# the program's own libraries as Depends, those of the window module (loaded only when the
# window is chosen) as Recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_binaries.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# What a user gets from `cmake --install` and from the package, each installed afresh and run
# from there alone.
if(TORVEK_TESTS)
  add_test(NAME package_maintainer
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -P ${CMAKE_SOURCE_DIR}/tests/package/maintainer_test.cmake)
  set_tests_properties(package_maintainer PROPERTIES LABELS package)
  foreach(mode destdir deb)
    add_test(NAME package_install_${mode}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh ${mode}
                     ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
    set_tests_properties(package_install_${mode} PROPERTIES LABELS package)
  endforeach()
endif()
