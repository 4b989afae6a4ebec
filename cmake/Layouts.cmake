# Layout variants of a build: the same executable linked again from the same object files, with
# its code moved by a few bytes. A loop that crosses a 64-byte line in one placement and not in
# another can move a figure by more than most differences between compilers; measuring every build
# over several placements tells the compiler's effect from the linker's.
#
# The padding is an object of N bytes (int3 instructions, never run) linked right after the
# program entry's object, so that everything the harness and the kernels' libraries bring into the
# text section lies N bytes further on. It is assembled, not compiled: the program's own objects,
# flags and libraries stay exactly those of the build.

# Variants of each build. 4 put the code at 16, 32 and 48 bytes into its 64-byte line (the build
# itself is at 0) and once a few hundred bytes on (320: the build's line phase, on other pages and
# other predictor entries): every phase of a line once, for the cost of four links.
set(CCBENCH_LAYOUTS 4 CACHE STRING "Layout variants of each build, linked with the code moved (0: none)")
if(NOT CCBENCH_LAYOUTS MATCHES "^[0-9]+$" OR CCBENCH_LAYOUTS GREATER 64)
    message(FATAL_ERROR "CCBENCH_LAYOUTS must be a number of variants from 0 to 64; got '${CCBENCH_LAYOUTS}'")
endif()

# ccbench_layout_offset(<k> <variable>): the padding of the k-th variant (from 1): 16 bytes more
# each time, every fourth a further 256 on, so that the line phases repeat in new places.
function(ccbench_layout_offset k variable)
    math(EXPR offset "16 * ${k} + 256 * (${k} / 4)")
    set(${variable} ${offset} PARENT_SCOPE)
endfunction()

# ccbench_layout_offsets(<variable>): the offsets of all CCBENCH_LAYOUTS variants, in order.
function(ccbench_layout_offsets variable)
    set(offsets "")
    if(CCBENCH_LAYOUTS GREATER 0)
        foreach(k RANGE 1 ${CCBENCH_LAYOUTS})
            ccbench_layout_offset(${k} offset)
            list(APPEND offsets ${offset})
        endforeach()
    endif()
    set(${variable} ${offsets} PARENT_SCOPE)
endfunction()

# ccbench_add_layouts(<target>): the variants of executable <target>, named like it, in
# <its folder>/layouts/<offset>/. Every build gets its variants through this function. The target's
# property CCBENCH_LAYOUT_OFFSETS lists the variants' offsets, CCBENCH_LAYOUT_TARGETS their targets.
function(ccbench_add_layouts target)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    ccbench_layout_offsets(offsets)
    foreach(offset IN LISTS offsets)
        set(source ${CMAKE_CURRENT_BINARY_DIR}/layouts/padding_${offset}.s)
        set(object ${CMAKE_CURRENT_BINARY_DIR}/layouts/padding_${offset}.o)
        # A symbol of the padding's size, so that a reader of the executable knows its offset;
        # the empty stack note keeps the stack non-executable. Written only when it changes, so
        # that configuring again relinks nothing.
        string(CONCAT padding
            "\t.text\n"
            "\t.type ccbench_layout_padding, @object\n"
            "ccbench_layout_padding:\n"
            "\t.skip ${offset}, 0xcc\n"
            "\t.size ccbench_layout_padding, ${offset}\n"
            "\t.section .note.GNU-stack,\"\",@progbits\n")
        file(CONFIGURE OUTPUT ${source} CONTENT "${padding}" @ONLY)
        add_custom_command(OUTPUT ${object}
            COMMAND ${CMAKE_CXX_COMPILER} -c -x assembler ${source} -o ${object}
            DEPENDS ${source}
            COMMENT "Assembling ${offset} bytes of padding"
            VERBATIM)
        set(variant ${target}_layout_${offset})
        add_executable(${variant} $<TARGET_OBJECTS:${target}> ${object})
        target_link_libraries(${variant} PRIVATE ${libraries})
        set_target_properties(${variant} PROPERTIES
            OUTPUT_NAME ${name}
            RUNTIME_OUTPUT_DIRECTORY ${folder}/layouts/${offset})
        set_property(TARGET ${target} APPEND PROPERTY CCBENCH_LAYOUT_OFFSETS ${offset})
        set_property(TARGET ${target} APPEND PROPERTY CCBENCH_LAYOUT_TARGETS ${variant})
    endforeach()
endfunction()
