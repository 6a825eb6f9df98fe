# cmake -DBUILD=<build tree> -DWORK=<scratch directory> -P install_into.cmake
# Installs the build tree into WORK/prefix, afresh.
file(REMOVE_RECURSE ${WORK})
# Stripped, as make install does.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix --strip RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
