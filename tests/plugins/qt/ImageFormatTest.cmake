# texmill_add_imageformat_test(QT_MAJOR): ImageFormatTest.cpp built against
# Qt QT_MAJOR (found by the caller), reading through that Qt's build of the
# image plug-in, as test qt<QT_MAJOR>_imageformat.
set(TEXMILL_IMAGEFORMAT_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(texmill_add_imageformat_test qt_major)
  set(target qt${qt_major}_imageformat_tests)
  set(plugin texmill_qt${qt_major}_imageformat)
  add_executable(${target} ${TEXMILL_IMAGEFORMAT_TEST_DIR}/ImageFormatTest.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE Qt${qt_major}::Core Qt${qt_major}::Gui Qt${qt_major}::Test)
  # The plug-in's folder (the one holding imageformats/) is put first on
  # the test's library path.
  target_compile_definitions(${target} PRIVATE
    TEXMILL_CLI="$<TARGET_FILE:texmill-cli>"
    TEXMILL_PLUGIN_DIR="$<TARGET_FILE_DIR:${plugin}>/.."
    TEXMILL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  add_dependencies(${target} ${plugin} texmill-cli)
  add_test(NAME qt${qt_major}_imageformat COMMAND ${target})
  set_tests_properties(qt${qt_major}_imageformat PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TEXMILL_READING=")
endfunction()
