# The Debian packages of what `cmake --install` puts in place, one per
# install component, so that each host's plug-in can be installed without
# the others (the viewer must not pull GIMP in, nor a plug-in the viewer).
# Every package's version is the release and its library dependencies are
# found by dpkg-shlibdeps (dpkg-dev); what no library shows (fonts, the
# interpreter a module runs in, our own library for a plug-in) is named in
# its row. Included last, once every folder has declared its components.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME texmill)
set(CPACK_PACKAGE_VERSION ${TEXMILL_RELEASE})
set(CPACK_PACKAGE_VENDOR "Texmill developers")
set(CPACK_PACKAGE_CONTACT ${TEXMILL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TEXMILL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plug-ins link libtexmill.so.0 from this build, which is not installed
# where dpkg-shlibdeps looks; it is found here and depended on by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/libtexmill)
set(CPACK_STRIP_FILES ON)

set(texmill_same_release "(= ${TEXMILL_RELEASE})")

# One row per component: its package, section, architecture ("any" for
# compiled files, "all" for the Python module), what it depends on beyond
# its libraries, and its description (summary, then body).
function(texmill_debian_package component)
  cmake_parse_arguments(PARSE_ARGV 1 row "" "PACKAGE;SECTION;ARCH;DEPENDS;SUMMARY;DESCRIPTION" "")
  string(TOUPPER ${component} key)
  set(CPACK_DEBIAN_${key}_PACKAGE_NAME ${row_PACKAGE} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_PACKAGE_SECTION ${row_SECTION} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_PACKAGE_SOURCE texmill PARENT_SCOPE)
  if(row_ARCH STREQUAL "all")
    set(CPACK_DEBIAN_${key}_PACKAGE_ARCHITECTURE all PARENT_SCOPE)
    set(CPACK_DEBIAN_${key}_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
  endif()
  set(CPACK_DEBIAN_${key}_PACKAGE_DEPENDS "${row_DEPENDS}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${key}_DESCRIPTION "${row_SUMMARY}\n${row_DESCRIPTION}" PARENT_SCOPE)
  # Every package carries the licence and the changelog under its own name.
  install(FILES ${CMAKE_BINARY_DIR}/packaging/doc/copyright ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${row_PACKAGE} COMPONENT ${component})
endfunction()

get_cmake_property(texmill_components COMPONENTS)

set(texmill_package_rows
  texmill libtexmill0 libtexmill-dev qt5-imageformat qt6-imageformat gdk-pixbuf-loader gimp-plugin python3-texmill)
foreach(component ${texmill_components})
  if(NOT component IN_LIST texmill_package_rows)
    message(FATAL_ERROR "install component ${component} has no Debian package row in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

if(texmill IN_LIST texmill_components)
  texmill_debian_package(texmill PACKAGE texmill SECTION graphics ARCH any
    DEPENDS "fonts-dejavu-core, fonts-dejavu-extra, qt6-image-formats-plugins"
    SUMMARY "viewer and converter for PTX game textures and DDS images"
    DESCRIPTION "Texmill views the PTX texture files of the games Zentra1 and Zentra2 and DDS
images (DXT1-DXT5, BC4, BC5, BC7 and uncompressed), colour and alpha side by
side, and converts them to and from TGA, BMP, PNG, JPEG, WebP, TIFF and GIF.
It includes texmill-cli for the command line and file-manager thumbnails.")
endif()
if(libtexmill0 IN_LIST texmill_components)
  texmill_debian_package(libtexmill0 PACKAGE libtexmill0 SECTION libs ARCH any
    SUMMARY "library reading and writing PTX game textures"
    DESCRIPTION "libtexmill reads the PTX texture files of the games Zentra1 and Zentra2 and
DDS images (DXT1-DXT5, BC4, BC5, BC7 and uncompressed) into RGBA pixels,
level by level, and writes PTX files, through a small C interface.")
  # What dpkg-shlibdeps tells packages that link the library, and the
  # loader's cache made again by a trigger rather than by maintainer scripts.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/libtexmill0/shlibs
    "libtexmill 0 libtexmill0 (>= ${TEXMILL_RELEASE})\n")
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/libtexmill0/triggers "activate-noawait ldconfig\n")
  # CPack's generator also writes maintainer scripts that call ldconfig
  # for a library below /usr/lib, which the trigger makes needless; lintian
  # is told so.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/libtexmill0/lintian-overrides
    "libtexmill0: maintscript-calls-ldconfig [postinst]\n"
    "libtexmill0: maintscript-calls-ldconfig [postrm]\n")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/libtexmill0/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libtexmill0 COMPONENT libtexmill0)
  set(CPACK_DEBIAN_LIBTEXMILL0_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/libtexmill0/shlibs ${CMAKE_BINARY_DIR}/packaging/libtexmill0/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
if(libtexmill-dev IN_LIST texmill_components)
  texmill_debian_package(libtexmill-dev PACKAGE libtexmill-dev SECTION libdevel ARCH any
    DEPENDS "libtexmill0 ${texmill_same_release}"
    SUMMARY "library reading and writing PTX game textures - development files"
    DESCRIPTION "The C header, the pkg-config file and the link library for building
programs with libtexmill, which reads PTX texture files and DDS images into
RGBA pixels and writes PTX files.")
endif()
if(qt5-imageformat IN_LIST texmill_components)
  texmill_debian_package(qt5-imageformat PACKAGE texmill-qt5-imageformat SECTION graphics ARCH any
    DEPENDS "libtexmill0 ${texmill_same_release}"
    SUMMARY "PTX and DDS image format plug-in for Qt 5 programs"
    DESCRIPTION "Lets every Qt 5 program that reads pictures through Qt (image viewers,
file managers' previews) open the PTX texture files of the games Zentra1 and
Zentra2 and DDS images, with their mip levels, and write PTX files.")
endif()
if(qt6-imageformat IN_LIST texmill_components)
  texmill_debian_package(qt6-imageformat PACKAGE texmill-qt6-imageformat SECTION graphics ARCH any
    DEPENDS "libtexmill0 ${texmill_same_release}"
    SUMMARY "PTX and DDS image format plug-in for Qt 6 programs"
    DESCRIPTION "Lets every Qt 6 program that reads pictures through Qt open the PTX texture
files of the games Zentra1 and Zentra2 and DDS images, with their mip levels,
and write PTX files.")
endif()
if(gdk-pixbuf-loader IN_LIST texmill_components)
  texmill_debian_package(gdk-pixbuf-loader PACKAGE texmill-gdk-pixbuf-loader SECTION graphics ARCH any
    DEPENDS "libtexmill0 ${texmill_same_release}"
    SUMMARY "PTX and DDS loader for GNOME's image library (gdk-pixbuf)"
    DESCRIPTION "Lets GNOME programs and the desktop's thumbnailer show the PTX texture files
of the games Zentra1 and Zentra2 and DDS images.")
endif()
if(gimp-plugin IN_LIST texmill_components)
  texmill_debian_package(gimp-plugin PACKAGE gimp-texmill SECTION graphics ARCH any
    DEPENDS "gimp (>= 2.10), gimp (<< 2.99), libtexmill0 ${texmill_same_release}"
    SUMMARY "GIMP plug-in opening and exporting PTX game textures"
    DESCRIPTION "Opens the PTX texture files of the games Zentra1 and Zentra2 in GIMP, with
every mip level as a layer if asked, and exports pictures to PTX,
uncompressed or DXT1/DXT5 compressed.")
endif()
if(python3-texmill IN_LIST texmill_components)
  texmill_debian_package(python3-texmill PACKAGE python3-texmill SECTION python ARCH all
    DEPENDS "python3, python3-pil, libtexmill0 (>= ${TEXMILL_RELEASE})"
    SUMMARY "Python module reading and writing PTX game textures"
    DESCRIPTION "A texmill module for Python 3 whose import lets Pillow open the PTX texture
files of the games Zentra1 and Zentra2, with their mip levels as frames, and
the DDS kinds Pillow lacks, and save pictures as PTX.")
endif()

set(CPACK_COMPONENTS_ALL ${texmill_components})
include(CPack)
