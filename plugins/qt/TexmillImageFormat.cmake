# texmill_add_qt_imageformat(TARGET QT_MAJOR PLUGIN_DIR): the image plug-in
# from this folder's one source, built against Qt QT_MAJOR (whose Core and
# Gui targets the caller has found) into <binary dir>/imageformats, so that
# the binary dir serves as a QT_PLUGIN_PATH entry in the build tree, and
# installed under PLUGIN_DIR/imageformats, relative to the prefix, as
# component qt<QT_MAJOR>-imageformat.
set(TEXMILL_QT_IMAGEFORMAT_DIR ${CMAKE_CURRENT_LIST_DIR})

function(texmill_add_qt_imageformat target qt_major plugin_dir)
  set(dir ${TEXMILL_QT_IMAGEFORMAT_DIR})
  add_library(${target} MODULE
    ${dir}/BlockReading.cpp
    ${dir}/PluginLog.cpp
    ${dir}/PtxImageWriter.cpp
    ${dir}/TexmillImageHandler.cpp
    ${dir}/TexmillImagePlugin.cpp
    ${dir}/TextureSignature.cpp
  )
  # moc picks the Qt of the target's own links, so each build runs its
  # Qt's moc on the one header.
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    OUTPUT_NAME texmill-imageformat
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/imageformats
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Installed, the plug-in finds libtexmill from where it lies, so a tree
  # installed under any prefix works as it is.
  file(RELATIVE_PATH to_library ${CMAKE_INSTALL_PREFIX}/${plugin_dir}/imageformats
    ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_library}")
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE libtexmill Qt${qt_major}::Core Qt${qt_major}::Gui)
  install(TARGETS ${target}
    LIBRARY DESTINATION ${plugin_dir}/imageformats
    COMPONENT qt${qt_major}-imageformat)
endfunction()
