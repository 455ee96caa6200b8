# Installs the build into a fresh prefix and checks that a desktop finds the
# program there: executables, desktop entry, icon and AppStream description.
# Arguments: -DBUILD_DIR=... -DPREFIX=...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
# GNUInstallDirs' defaults.
set(bin "${PREFIX}/bin")
set(share "${PREFIX}/share")
foreach(path IN ITEMS
    "${bin}/snapvale-cli"
    "${share}/applications/com.norvix.Snapvale.desktop"
    "${share}/icons/hicolor/scalable/apps/snapvale.svg"
    "${share}/metainfo/com.norvix.Snapvale.metainfo.xml")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# The installed program runs from there.
execute_process(COMMAND "${bin}/snapvale-cli" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT out MATCHES "usage: snapvale-cli")
  message(FATAL_ERROR "the installed snapvale-cli does not run: ${rc}\n${out}")
endif()

# The desktop entry starts the program by the name it is installed under and
# shows the installed icon.
file(STRINGS "${share}/applications/com.norvix.Snapvale.desktop" entry)
foreach(line IN ITEMS "Exec=snapvale" "Icon=snapvale" "Categories=Graphics;Photography;")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The AppStream description names the installed desktop entry (its
# validity is the AppStreamValidate test).
file(READ "${share}/metainfo/com.norvix.Snapvale.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">com.norvix.Snapvale.desktop</launchable>")
  message(FATAL_ERROR "the AppStream description does not name the installed desktop entry")
endif()
file(REMOVE_RECURSE "${PREFIX}")
