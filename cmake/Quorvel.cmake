# quorvel_layer(NAME DEPS...): a static library from every .cpp in the current folder
# (header-only while it has none), exporting src/ as its include root.
function(quorvel_layer name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# quorvel_gtest(NAME SOURCES... LIBS ...): a GoogleTest binary registered with CTest.
function(quorvel_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "core;${A_LABELS}" TIMEOUT 600)
endfunction()

# quorvel_qtest(NAME SOURCES... LIBS ...): a QtTest binary run on the offscreen platform.
function(quorvel_qtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Qt6::Test Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(WIN32)
    # Qt for Windows is static: the offscreen platform is linked in by name, and chosen with its
    # fonts by WindowsQtTestEnvironment.cpp; the log is printed through a file.
    qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/WindowsQtTestEnvironment.cpp)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DWINE=${QUORVEL_WINE64} -DTEST=$<TARGET_FILE:${name}>
             -DLOG=${CMAKE_CURRENT_BINARY_DIR}/${name}.log -P ${PROJECT_SOURCE_DIR}/cmake/RunQtTestUnderWine.cmake)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "gui;${A_LABELS}" TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
