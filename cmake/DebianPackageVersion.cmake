# combicalc_debian_package_version(<package> <variable>)
#
# Sets <variable> to the version of the installed Debian package <package>, as
# dpkg knows it (for example "10-2"), or to "unknown" when dpkg-query is missing
# or the package is not installed. Generated tables name the version of the data
# they were made from.
#
# The format argument is passed as "\${Version}": unescaped, CMake would expand
# ${Version} as one of its own variables (empty), dpkg-query would print nothing
# and every table would say "unknown".
function(combicalc_debian_package_version package variable)
  execute_process(COMMAND dpkg-query -W "-f=\${Version}" ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    set(version "unknown")
  endif()
  set(${variable} "${version}" PARENT_SCOPE)
endfunction()
