# Writes the dynamic list of the symbols that a module takes from the program that opens it: every
# symbol that the module leaves undefined, so that the program exports those and no others.
# Usage: cmake -DNM=nm -DMODULE=path/to/module.so -DOUTPUT=path/to/list -P ModuleImports.cmake
execute_process(COMMAND ${NM} -D --undefined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REGEX REPLACE "@[^\n]*" "" symbols "${symbols}")
string(REGEX REPLACE "\n+$" "" symbols "${symbols}")
string(REPLACE "\n" ";\n  " symbols "${symbols}")
file(WRITE ${OUTPUT}.new "{\n  ${symbols};\n};\n")
# Rewritten only when it changes, so that the program is linked again only then.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
