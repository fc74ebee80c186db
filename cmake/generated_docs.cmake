# Shell completion scripts and the manual pages, written at build time by the built programs from
# the command tables their parsers read, so they cannot drift from them. They are placed in the build
# tree where they are installed (share/...), like the definition files.
set(ORVEX_BASH_COMPLETION ${CMAKE_BINARY_DIR}/share/bash-completion/completions/orvex)
set(ORVEX_ZSH_COMPLETION ${CMAKE_BINARY_DIR}/share/zsh/site-functions/_orvex)
set(ORVEX_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/orvex.1)
set(ORVEX_SIM_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/orvex-sim.1)

foreach(kind bash zsh man)
    if(kind STREQUAL "bash")
        set(output ${ORVEX_BASH_COMPLETION})
    elseif(kind STREQUAL "zsh")
        set(output ${ORVEX_ZSH_COMPLETION})
    else()
        set(output ${ORVEX_MAN_PAGE})
    endif()
    get_filename_component(output_dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND sh -c "\"$0\" --_generate ${kind} > \"$1\"" $<TARGET_FILE:orvex> ${output}
        DEPENDS orvex orvex_defs ${ORVEX_DEFS}
        COMMENT "Generating ${output}"
        VERBATIM)
endforeach()
get_filename_component(man_dir ${ORVEX_SIM_MAN_PAGE} DIRECTORY)
add_custom_command(OUTPUT ${ORVEX_SIM_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND sh -c "\"$0\" --_generate-man > \"$1\"" $<TARGET_FILE:orvex-sim> ${ORVEX_SIM_MAN_PAGE}
    DEPENDS orvex-sim
    COMMENT "Generating ${ORVEX_SIM_MAN_PAGE}"
    VERBATIM)
add_custom_target(orvex_docs ALL
    DEPENDS ${ORVEX_BASH_COMPLETION} ${ORVEX_ZSH_COMPLETION} ${ORVEX_MAN_PAGE} ${ORVEX_SIM_MAN_PAGE})

install(FILES ${ORVEX_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${ORVEX_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${ORVEX_MAN_PAGE} ${ORVEX_SIM_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
