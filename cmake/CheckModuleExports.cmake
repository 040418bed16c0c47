# Fails unless the module's defined dynamic symbols are exactly its entry
# points. Run as: cmake -DMODULE=<file> -DEXPORTS=<a;b;...> -P CheckModuleExports.cmake
find_program(NM nm REQUIRED)
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "nm could not read ${MODULE}: ${why}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; the name may carry a version ("name@@V1").
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^@ ]+)")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(extra ${defined})
list(REMOVE_ITEM extra ${EXPORTS})
set(missing ${EXPORTS})
if(defined)
  list(REMOVE_ITEM missing ${defined})
endif()
if(extra OR missing)
  list(LENGTH extra extraCount)
  message(FATAL_ERROR "${MODULE}: exports ${extraCount} symbols besides its entry points (${extra}); "
                      "entry points missing: ${missing}")
endif()
