# cmake --install: the public headers under include/vesk/, the static
# libraries, the CMake package (find_package(Vesk) -> Vesk::runtime,
# Vesk::bbsdata) and the pkg-config file vesk.pc.
include(CMakePackageConfigHelpers)

# The headers a door may reach from the umbrella headers of include/vesk/.
set(VESK_PUBLIC_HEADERS
  door/config.h door/control.h door/exit.h door/init.h door/log.h
  term/colour.h term/output.h term/input.h term/words.h term/screen_state.h
  term/display_file.h term/emulation.h term/keys.h
  session/chat.h session/kernel.h session/spawn.h session/status_line.h
  platform/clock.h platform/dos_file.h platform/dos_path.h platform/fixed_text.h
  platform/process.h
  platform/console_protocol.h platform/console_socket.h platform/keyboard.h platform/presenter.h
  platform/video.h
  bbsdata/doors_tmp.h bbsdata/file_utils.h bbsdata/message_files.h bbsdata/node.h
  bbsdata/record_file.h bbsdata/sysdat1.h bbsdata/sysdat2.h bbsdata/text_files.h
  bbsdata/users.h bbsdata/whoson.h)
foreach(header ${VESK_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION include/vesk/${folder})
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/vesk DESTINATION include FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_BINARY_DIR}/include/vesk/version.h DESTINATION include/vesk)

set(vesk_installed_libraries vesk_platform vesk_screen vesk_serial vesk_runtime vesk_bbsdata)
foreach(lib ${vesk_installed_libraries})
  string(REPLACE "vesk_" "" export_name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${export_name})
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:include>
    $<INSTALL_INTERFACE:include/vesk>)
endforeach()
install(TARGETS ${vesk_installed_libraries} EXPORT VeskTargets ARCHIVE DESTINATION lib)
install(EXPORT VeskTargets NAMESPACE Vesk:: DESTINATION lib/cmake/Vesk)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VeskConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VeskConfig.cmake INSTALL_DESTINATION lib/cmake/Vesk)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VeskConfig.cmake ${CMAKE_BINARY_DIR}/VeskConfigVersion.cmake
  DESTINATION lib/cmake/Vesk)

# pkg-config: the libraries in link order (vesk.pc.in), then the system
# libraries the host layer links, by name.
list(TRANSFORM VESK_PLATFORM_LINK PREPEND " -l" OUTPUT_VARIABLE vesk_pc_system_libs)
string(JOIN "" VESK_PC_LIBS ${vesk_pc_system_libs})
configure_file(${CMAKE_SOURCE_DIR}/cmake/vesk.pc.in ${CMAKE_BINARY_DIR}/vesk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vesk.pc DESTINATION lib/pkgconfig)
