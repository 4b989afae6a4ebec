# ccbench_find_or_install(<package> <what it is needed for>): find_package(<package> GLOBAL), so
# that its imported targets reach every folder that links what uses them. A package a machine
# lacks is installed by the project's own .ci/install-tools (Debian's packages, as root or with
# sudo), run here at configure time, and looked for again: the README's two commands then work on
# a machine without it.
macro(ccbench_find_or_install package purpose)
    find_package(${package} GLOBAL)
    if(NOT ${package}_FOUND)
        message(STATUS "${package} not found: running .ci/install-tools to install it, for "
            "${purpose}")
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/.ci/install-tools
            RESULT_VARIABLE ccbench_installed)
        find_package(${package} GLOBAL)
    endif()
    if(NOT ${package}_FOUND)
        message(FATAL_ERROR "${package} is needed for ${purpose}; .ci/install-tools could not "
            "install it (status ${ccbench_installed}); install its Debian development package")
    endif()
endmacro()
