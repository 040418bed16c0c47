# Include roots per layer. Each layer sees only the folders it may include, so
# a header included across the boundary (system code reaching into Machine/,
# Platform/ reaching into system code) fails to compile.
set(QRN_INC ${CMAKE_BINARY_DIR}/include)
foreach(root Platform Common Windows Apps Machine)
  file(MAKE_DIRECTORY ${QRN_INC}/${root})
  if(NOT EXISTS ${QRN_INC}/${root}/${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${root} ${QRN_INC}/${root}/${root} SYMBOLIC)
  endif()
endforeach()

set(QRN_LAYER_PLATFORM ${QRN_INC}/Platform)
set(QRN_LAYER_SYSTEM ${QRN_INC}/Platform ${QRN_INC}/Common ${QRN_INC}/Windows ${QRN_INC}/Apps)
set(QRN_LAYER_MACHINE ${QRN_LAYER_SYSTEM} ${QRN_INC}/Machine)
