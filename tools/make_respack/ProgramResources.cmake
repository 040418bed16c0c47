# qrn_program_resources(<target> <folder> <function>): builds a program's own
# resources from a folder of pack sources (strings.txt, dialogs.txt,
# bitmaps.txt) into a C++ source that holds them, adds it to the target, and
# links the resource calls. The program calls <function>() once at start-up;
# a null module handle then finds them, as the program's own module does.
function(qrn_program_resources target folder function)
  set(pack ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.res)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*)
  add_custom_command(OUTPUT ${pack} ${source}
    COMMAND make_respack program ${folder} ${pack} ${source} ${function}
    DEPENDS make_respack ${sources}
    COMMENT "Resources of ${target}")
  target_sources(${target} PRIVATE ${source})
  target_link_libraries(${target} PRIVATE platform_res)
endfunction()
