# The library as others install it: the shared library libapi68.so.MAJOR
# beside the static one, the public header, a pkg-config file and CMake
# package files (find_package(api68) gives api68::api68 and api68::api68_static).
include(CMakePackageConfigHelpers)

# The shared library: the static library's objects, exporting only api68_*.
add_library(api68 SHARED $<TARGET_OBJECTS:sc68>)
target_include_directories(api68 PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(api68 PRIVATE ZLIB::ZLIB)
set_target_properties(api68 PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINKER_LANGUAGE CXX)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/api68.map)
  target_link_options(api68 PRIVATE -Wl,--version-script=${exports})
  if(NOT ZR_SANITIZE AND NOT ZR_TSAN)
    target_link_options(api68 PRIVATE -Wl,--no-undefined)  # every library it needs is named
  endif()
  set_target_properties(api68 PROPERTIES LINK_DEPENDS ${exports})
elseif(WIN32)
  # A DLL exports what its .def file lists: the functions api68.h declares,
  # the ones the version script's api68_* matches. The runtime (libgcc,
  # libstdc++, winpthread) and zlib are linked in, as in the programs, so it
  # needs only DLLs that every Windows has.
  set(header ${CMAKE_CURRENT_SOURCE_DIR}/include/api68.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} declarations REGEX "^[a-z].*[ *]api68_[a-z0-9_]+\\(")
  list(TRANSFORM declarations REPLACE "^.*[ *](api68_[a-z0-9_]+)\\(.*$" "    \\1")
  list(JOIN declarations "\n" exports)
  file(CONFIGURE OUTPUT api68.def CONTENT "EXPORTS\n${exports}\n")
  target_sources(api68 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/api68.def)
  target_link_options(api68 PRIVATE -static)
endif()

install(TARGETS sc68 api68 EXPORT api68Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/api68.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/api68)
install(EXPORT api68Targets NAMESPACE api68:: DESTINATION ${packageDir})
configure_package_config_file(api68Config.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/api68Config.cmake
  INSTALL_DESTINATION ${packageDir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/api68ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/api68Config.cmake ${CMAKE_CURRENT_BINARY_DIR}/api68ConfigVersion.cmake
  DESTINATION ${packageDir})

# pkg-config: the prefix is found from the file's own place, so that the
# installed tree may be moved (or installed with cmake --install --prefix).
set(pkgconfigDir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pcToPrefix /prefix/${pkgconfigDir} /prefix)
string(REGEX REPLACE "/$" "" pcToPrefix "${pcToPrefix}")
configure_file(api68.pc.in ${CMAKE_CURRENT_BINARY_DIR}/api68.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/api68.pc DESTINATION ${pkgconfigDir})
