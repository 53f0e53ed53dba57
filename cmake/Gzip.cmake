# nuvak_install_gzipped(<target> <source> <destination>): compresses <source> at build time the
# way Debian wants its manual pages and changelogs (best compression, no name and no time
# stamp inside, so that two builds give the same bytes), as part of the default build under
# <target>, and installs the result into <destination>.
function(nuvak_install_gzipped target source destination)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()
