# qrn_program_resources(<target> <folder> <function> [<folder>...]): builds a
# program's own resources from folders of pack sources (strings.txt,
# dialogs.txt, bitmaps.txt) into a C++ source that holds them, adds it to the
# target, and links the resource calls. The further folders hold what the
# program shares with others (a dialog both show). The program calls <function>() once at start-up;
# a null module handle then finds them, as the program's own module does.
function(qrn_program_resources target folder function)
  set(pack ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.res)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(sources)
  foreach(f ${folder} ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${f}/*)
    list(APPEND sources ${found})
  endforeach()
  add_custom_command(OUTPUT ${pack} ${source}
    COMMAND make_respack program ${folder} ${pack} ${source} ${function} ${ARGN}
    DEPENDS make_respack ${sources}
    COMMENT "Resources of ${target}")
  target_sources(${target} PRIVATE ${source})
  target_link_libraries(${target} PRIVATE platform_res)
endfunction()
