# cmake --install, in the GNU layout (GNUInstallDirs), in two parts that are
# also the two Debian packages cpack -G DEB builds:
#   door: the programs vesk and bbsdata, their man pages, the README;
#   dev:  the public headers under include/vesk/, the static libraries, the
#         CMake package (find_package(Vesk) -> Vesk::runtime, Vesk::bbsdata),
#         the pkg-config file vesk.pc and the reference for door authors.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# What an install() names no part for belongs to the door kit.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME dev)

set(VESK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)
set(VESK_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The headers a door may reach from the umbrella headers of include/vesk/.
set(VESK_PUBLIC_HEADERS
  door/config.h door/control.h door/exit.h door/init.h door/log.h
  term/colour.h term/output.h term/input.h term/words.h term/screen_state.h
  term/display_file.h term/emulation.h term/keys.h
  session/chat.h session/kernel.h session/spawn.h session/status_line.h
  platform/host/clock.h platform/dos/dos_file.h platform/dos/dos_path.h platform/host/fixed_text.h
  platform/host/process.h platform/host/record_field.h
  platform/console/console_protocol.h platform/console/console_socket.h platform/console/keyboard.h platform/console/presenter.h
  platform/pc/video.h
  bbsdata/doors_tmp.h bbsdata/file_utils.h bbsdata/message_files.h bbsdata/node.h
  bbsdata/record_file.h bbsdata/sysdat1.h bbsdata/sysdat2.h bbsdata/text_files.h
  bbsdata/users.h bbsdata/whoson.h)
# vesk_install_headers(TARGET name HEADERS h...): each header of the tree
# (a path from the source root) installed as include/vesk/<path>, in the
# copy package_header.cmake makes, whose includes name the package.
function(vesk_install_headers)
  cmake_parse_arguments(arg "" "TARGET" "HEADERS" ${ARGN})
  set(copies)
  foreach(header ${arg_HEADERS})
    string(REGEX REPLACE "^include/vesk/" "" installed ${header})
    set(copy ${CMAKE_BINARY_DIR}/package-include/vesk/${installed})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${header} -DOUT=${copy}
              -P ${CMAKE_SOURCE_DIR}/cmake/package_header.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${header} ${CMAKE_SOURCE_DIR}/cmake/package_header.cmake
      VERBATIM)
    list(APPEND copies ${copy})
    get_filename_component(folder ${installed} DIRECTORY)
    install(FILES ${copy} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vesk/${folder} COMPONENT dev)
  endforeach()
  add_custom_target(${arg_TARGET} ALL DEPENDS ${copies})
endfunction()
file(GLOB vesk_umbrella_headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/include/vesk/*.h)
vesk_install_headers(TARGET package_headers HEADERS ${VESK_PUBLIC_HEADERS} ${vesk_umbrella_headers})
install(FILES ${CMAKE_BINARY_DIR}/include/vesk/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vesk COMPONENT dev)

set(vesk_installed_libraries vesk_platform vesk_screen vesk_serial vesk_runtime vesk_bbsdata)
foreach(lib ${vesk_installed_libraries})
  string(REPLACE "vesk_" "" export_name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${export_name})
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS ${vesk_installed_libraries} EXPORT VeskTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT VeskTargets NAMESPACE Vesk:: DESTINATION ${VESK_CMAKE_DIR} COMPONENT dev)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VeskConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VeskConfig.cmake INSTALL_DESTINATION ${VESK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VeskConfig.cmake ${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  DESTINATION ${VESK_CMAKE_DIR} COMPONENT dev)

# pkg-config: the libraries in link order (vesk.pc.in), then the system
# libraries the host layer links, by name. The prefix is found from the
# file's own place, so an installed tree may be moved.
list(TRANSFORM VESK_PLATFORM_LINK PREPEND " -l" OUTPUT_VARIABLE vesk_pc_system_libs)
string(JOIN "" VESK_PC_LIBS ${vesk_pc_system_libs})
file(RELATIVE_PATH VESK_PC_PREFIX /prefix/${VESK_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" VESK_PC_PREFIX "${VESK_PC_PREFIX}")
set(VESK_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(VESK_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/vesk.pc.in ${CMAKE_BINARY_DIR}/vesk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vesk.pc DESTINATION ${VESK_PC_DIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/docs/door-authors.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vesk-dev COMPONENT dev)

# The programs and their man pages. help2man makes each page from the
# program's --help and --version and the sections of docs/NAME.h2m, so the
# help text is written once.
set(vesk_programs vesk)
if(TARGET bbsdata)
  list(APPEND vesk_programs bbsdata)
endif()
install(TARGETS ${vesk_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT door)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vesk COMPONENT door)
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(vesk_man_pages)
  set(man_name_vesk "the BBS door that lets a caller choose the BBS's language")
  set(man_name_bbsdata "look at and change the host BBS's data files")
  foreach(program ${vesk_programs})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --section=1 "--name=${man_name_${program}}"
              --include=${CMAKE_SOURCE_DIR}/docs/${program}.h2m --output=${page}
              $<TARGET_FILE:${program}>
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/docs/${program}.h2m
      COMMENT "Man page ${program}(1)" VERBATIM)
    list(APPEND vesk_man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${vesk_man_pages})
  install(FILES ${vesk_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT door)
else()
  message(STATUS "help2man not found: no man pages (scripts/install-deps installs it)")
endif()

# cpack -G DEB: vesk (the door part) and vesk-dev (the dev part), installed
# under /usr.
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VENDOR "VESK Soft")
set(CPACK_PACKAGE_CONTACT "VESK Soft <sysop@vesk.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL door dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_DOOR_PACKAGE_NAME vesk)
# libacl1 is loaded when a replaced file carries an ACL.
set(CPACK_DEBIAN_DOOR_PACKAGE_DEPENDS "libc6, libacl1")
# The console draws through ncurses, loaded when a console is drawn.
set(CPACK_DEBIAN_DOOR_PACKAGE_RECOMMENDS "libncursesw6")
set(CPACK_DEBIAN_DOOR_DESCRIPTION "BBS door that lets a caller choose the BBS's language
VESK shows the caller the languages of the node's LANGUAGE.MNU, stores the
number chosen in the node's door exchange record and returns to the BBS.
The bbsdata command looks at and changes the host BBS's data files.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME vesk-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libc6-dev, libacl1")
set(CPACK_DEBIAN_DEV_DESCRIPTION "door runtime and BBS data library of VESK, for door authors
Headers, static libraries, a CMake package (find_package(Vesk)) and a
pkg-config file (vesk) for doors built on the VESK door runtime.")
include(CPack)
