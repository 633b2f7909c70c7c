# Makes the man page from the program's own --help texts: the main help becomes
# the page, the help of each command a section of it.
#   cmake -DPROGRAM=... -DHELP2MAN=... -DOUTPUT=... -P mkman.cmake

function(roff_block text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${PROGRAM}" weigh --help OUTPUT_VARIABLE weigh RESULT_VARIABLE rc1)
execute_process(COMMAND "${PROGRAM}" run --help OUTPUT_VARIABLE run RESULT_VARIABLE rc2)
execute_process(COMMAND "${PROGRAM}" match --help OUTPUT_VARIABLE match RESULT_VARIABLE rc3)
execute_process(COMMAND "${PROGRAM}" isobars --help OUTPUT_VARIABLE isobars RESULT_VARIABLE rc4)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0 OR NOT rc4 EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
roff_block("${weigh}" weigh)
roff_block("${run}" run)
roff_block("${match}" match)
roff_block("${isobars}" isobars)

set(include "${OUTPUT}.h2m")
file(WRITE "${include}"
"[COMMANDS]
.SS combicalc weigh
.nf
${weigh}.fi
.SS combicalc run
.nf
${run}.fi
.SS combicalc match
.nf
${match}.fi
.SS combicalc isobars
.nf
${isobars}.fi

[EXIT STATUS]
.TP
.B 0
success: every expression weighed, or the library computed and written.
.TP
.B 1
a usage error, or a file that cannot be read or written.
.TP
.B 2
an expression could not be weighed, or the run stopped (its message is on
standard error).

[FILES]
.TP
.I list files
one molecular expression per line, GBK text, CR LF or LF line ends; a byte
0x1A ends the file. The desktop program's \\(lq注入\\(rq and \\(lq导出\\(rq
read and write them.
.TP
.I report files
the plain-text report (.txt) or the HTML table (.htm, .html), GBK.
.TP
.I peak lists
one m/z per line, optionally followed by an intensity; \\(lq#\\(rq comments and one
header line are skipped (combicalc match).
.TP
.I /usr/share/combicalc/examples
sample lists of a peptide library and a small organic library, and a peak list
of the peptide library.
")

execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --locale=C.UTF-8
          --name=calculator\ for\ combinatorial\ chemistry\ libraries
          --section=1 --include=${include} --output=${OUTPUT} "${PROGRAM}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
