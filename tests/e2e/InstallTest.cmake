# Installs the build into a scratch prefix and checks that the programs, the desktop file and
# the icons land where desktops look for them.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result})")
endif()
set(expected
  bin/quorvel bin/quorvel-snap bin/quorvel-demo
  share/applications/quorvel.desktop
  share/icons/hicolor/scalable/apps/quorvel.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/quorvel.png)
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/quorvel.desktop" desktop)
foreach(line "Exec=quorvel" "Icon=quorvel" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "quorvel.desktop lacks ${line}")
  endif()
endforeach()
message(STATUS "installed: ${expected}")
