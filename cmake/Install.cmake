# Installation as a desktop program: `cmake --install build [--prefix DIR]` puts the programs in bin/, the
# exchange library in lib/, the manual in share/doc/velmora/manual/, the desktop entry in share/applications/
# and the icon in share/icons/hicolor/scalable/apps/. The programs find the library and the manual relative to
# their own folder (src/platform/install_layout.*), so an installed tree works wherever it is moved; the build
# folder has them beside the programs (bin/libquenbyex.so, bin/manual/).
include(GNUInstallDirs)

set(VELMORA_HOME_PAGE "https://velmora.example.org/" CACHE STRING
  "The project's home page, linked from the about box (a placeholder until the project has one)")
set(VELMORA_MANUAL_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora/manual)

# The folders relative to the installed programs' folder, and at the configured prefix as the last resort.
file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH manual_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VELMORA_MANUAL_INSTALL_DIR})
set_source_files_properties(src/platform/install_layout.cpp PROPERTIES COMPILE_DEFINITIONS
  "VELMORA_LIB_FROM_BIN=\"${lib_from_bin}\";VELMORA_MANUAL_FROM_BIN=\"${manual_from_bin}\";VELMORA_INSTALL_LIB_DIR=\"${CMAKE_INSTALL_FULL_LIBDIR}\";VELMORA_INSTALL_MANUAL_DIR=\"${CMAKE_INSTALL_PREFIX}/${VELMORA_MANUAL_INSTALL_DIR}\"")
target_compile_definitions(velmora_ui PRIVATE VELMORA_VERSION="${PROJECT_VERSION}"
  VELMORA_HOME_PAGE="${VELMORA_HOME_PAGE}")

# The manual beside the programs in the build folder, as it is beside an unpacked program.
file(GLOB_RECURSE manual_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*)
set(manual_stamp ${PROJECT_BINARY_DIR}/manual.stamp)
add_custom_command(OUTPUT ${manual_stamp}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/manual
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/manual ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/manual
  COMMAND ${CMAKE_COMMAND} -E touch ${manual_stamp}
  DEPENDS ${manual_files}
  COMMENT "Copying the manual beside the programs")
add_custom_target(manual ALL DEPENDS ${manual_stamp})

# The installed programs find the exchange library through their RUNPATH as well (dlopen by plain name).
set(installed_programs velmora-cli)
if(TARGET velmora)
  list(APPEND installed_programs velmora)
endif()
set_target_properties(${installed_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quenbyex LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY docs/manual/ DESTINATION ${VELMORA_MANUAL_INSTALL_DIR})
install(FILES docs/desktop/velmora.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

# The desktop entry (with the window program only) names the installed program by its full path, known only
# when installing (--prefix may change it); DESTDIR stages the files without changing that path.
if(TARGET velmora)
  set(entry_dir ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(CODE "
    set(VELMORA_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmora\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${entry_dir}/velmora.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/docs/desktop/velmora.desktop.in\" \"\${entry}\" @ONLY)
  ")
endif()
