# The testing kit for door authors, Vesk::testing: the scripted caller of
# tests/support (NodeDir, DoorProcess) and its GoogleTest fixture DoorTest,
# built and installed with the dev part when GoogleTest is there. A door's
# tests take it with find_package(Vesk COMPONENTS testing).
include(GNUInstallDirs)
find_package(GTest QUIET)
if(GTest_FOUND)
  add_library(vesk_testing STATIC tests/support/door_process.cpp tests/support/node_dir.cpp)
  target_link_libraries(vesk_testing PUBLIC GTest::gtest util)
  set_target_properties(vesk_testing PROPERTIES EXPORT_NAME testing)
  target_include_directories(vesk_testing INTERFACE
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT DEFINED VESK_CMAKE_DIR)
    set(VESK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)
  endif()
  vesk_install_headers(TARGET testing_headers HEADERS
    tests/support/door_process.h tests/support/door_test.h tests/support/node_dir.h)
  install(TARGETS vesk_testing EXPORT VeskTestingTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(EXPORT VeskTestingTargets NAMESPACE Vesk:: DESTINATION ${VESK_CMAKE_DIR} COMPONENT dev)
endif()

# The reference of the public names, written from the headers' comments at
# each build and installed beside the guide for door authors.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  file(GLOB_RECURSE vesk_header_inputs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/door/*.h ${CMAKE_SOURCE_DIR}/term/*.h ${CMAKE_SOURCE_DIR}/session/*.h
    ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/bbsdata/*.h)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/docs/reference.md
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/doc-reference
            ${CMAKE_BINARY_DIR}/docs/reference.md
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/doc-reference ${CMAKE_SOURCE_DIR}/cmake/install.cmake
            ${vesk_header_inputs}
    COMMENT "Reference of the public names" VERBATIM)
  add_custom_target(doc_reference ALL DEPENDS ${CMAKE_BINARY_DIR}/docs/reference.md)
  install(FILES ${CMAKE_BINARY_DIR}/docs/reference.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vesk-dev COMPONENT dev)
endif()
