# Runs the generator into an empty folder and compares every file it writes with assets/, and
# every generated file under assets/factory and assets/demo with what it wrote. The README is
# the one committed file there that the generator does not write.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "factory_gen failed: ${rc}")
endif()
file(GLOB_RECURSE written RELATIVE ${WORK} ${WORK}/*)
file(GLOB_RECURSE committed RELATIVE ${ASSETS} ${ASSETS}/factory/* ${ASSETS}/demo/*)
list(REMOVE_ITEM committed factory/README.md)
foreach(f ${written})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${f} ${ASSETS}/${f}
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "assets/${f} differs from what factory_gen writes")
  endif()
endforeach()
foreach(f ${committed})
  if(NOT EXISTS ${WORK}/${f})
    message(FATAL_ERROR "assets/${f} is not written by factory_gen")
  endif()
endforeach()
