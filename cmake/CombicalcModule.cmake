# combicalc_add_module(<target> NAME <file name> LOADER <target> PREFIX <macro>
#                      SOURCES <files>... [LIBRARIES <libraries>...])
#
# A part of the program built as a shared object of its own, which <LOADER>
# opens with dlopen when first needed (io/module.h). It is installed in the
# program's own folder under the library folder; a program in the build tree
# loads the one built beside it. <LOADER> gets <PREFIX>_BUILT and
# <PREFIX>_INSTALLED (relative to the program's folder) and
# COMBICALC_BUILD_TREE. The module exports nothing but its entry points and
# holds its own copy of the static layers it links.
include(GNUInstallDirs)

function(combicalc_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;LOADER;PREFIX" "SOURCES;LIBRARIES")
  set(dir ${CMAKE_INSTALL_LIBDIR}/combicalc)
  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${arg_NAME} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${dir}
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE combicalc_options ${arg_LIBRARIES})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # Every symbol resolved at link time, except under the sanitizers, whose
  # runtime is in the program that loads the module.
  if(NOT COMBICALC_SANITIZE AND NOT COMBICALC_FUZZ)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${dir})

  file(RELATIVE_PATH from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/combicalc/${arg_NAME}.so)
  target_compile_definitions(${arg_LOADER} PRIVATE
    COMBICALC_BUILD_TREE="${PROJECT_BINARY_DIR}"
    ${arg_PREFIX}_BUILT="$<TARGET_FILE:${target}>"
    ${arg_PREFIX}_INSTALLED="${from_program}")
  # Whatever runs the loader finds the module built.
  add_dependencies(${arg_LOADER} ${target})
endfunction()
