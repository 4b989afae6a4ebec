# Each object file records the command line that compiled it, in the section .GCC.command.line,
# which the link keeps in the executable: ccbench-compare reads it back, so a comparison names the
# flags each build was made with. Only a section is added; the generated code is the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-frecord-gcc-switches)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-frecord-command-line)
endif()
