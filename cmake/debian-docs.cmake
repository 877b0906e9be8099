# Writes the documents that are installed beside the program, run as
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DGZIP=... -P this
#
# quorvex.1.gz: the manual page with VERSION in its footer, compressed the way
#   Debian wants it (gzip -9n: best compression, no name or time stamp).
cmake_minimum_required(VERSION 3.20)

function(compress input output)
  execute_process(COMMAND "${GZIP}" -9n -c INPUT_FILE "${input}"
                  OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${input}: ${status}")
  endif()
endfunction()

# The footer's middle is the fourth argument of .TH; whatever it holds in the
# source becomes "quorvex VERSION", so the page can never name another one.
file(READ "${SOURCE_DIR}/man/quorvex.1" page)
set(arg "([^ \"\n]+|\"[^\"\n]*\")")
set(th "\n\\.TH +${arg} +${arg} +${arg} +${arg}")
string(REGEX MATCH "${th}" found "\n${page}")
if(NOT found)
  message(FATAL_ERROR
          "man/quorvex.1 has no .TH line with a footer to put ${VERSION} in")
endif()
string(REGEX REPLACE "${th}" "\n.TH \\1 \\2 \\3 \"quorvex ${VERSION}\""
       page "\n${page}")
string(SUBSTRING "${page}" 1 -1 page)
file(WRITE "${OUTPUT_DIR}/quorvex.1" "${page}")
compress("${OUTPUT_DIR}/quorvex.1" "${OUTPUT_DIR}/quorvex.1.gz")
