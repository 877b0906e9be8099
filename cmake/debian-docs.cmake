# Writes the documents that are installed beside the program, run as
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DGZIP=... -P this
#
# quorvex.1.gz: the manual page with VERSION in its footer, compressed the way
#   Debian wants it (gzip -9n: best compression, no name or time stamp).
# changelog.gz: the release history, whose newest entry must be VERSION.
# copyright: LICENSE in the machine-readable form of Debian copyright files.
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

set(changelog "${SOURCE_DIR}/cmake/debian/changelog")
file(STRINGS "${changelog}" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^quorvex \\(([^)]+)\\)")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with an entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the newest entry of cmake/debian/changelog is "
          "${CMAKE_MATCH_1}, but the project is ${VERSION}: add an entry "
          "for ${VERSION} at its top")
endif()
compress("${changelog}" "${OUTPUT_DIR}/changelog.gz")

# LICENSE holds a title, the copyright line and then the licence text, which
# the copyright file indents by one space, with " ." for an empty line.
file(READ "${SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no copyright line before its text")
endif()
set(holder "${CMAKE_MATCH_1}")
string(REPLACE "\n" "\n " text " ${CMAKE_MATCH_2}")
# Twice, as one pass leaves every other line of a run of empty lines.
string(REPLACE "\n \n" "\n .\n" text "${text}")
string(REPLACE "\n \n" "\n .\n" text "${text}")
file(WRITE "${OUTPUT_DIR}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quorvex

Files: *
Copyright: ${holder}
License: Expat
${text}
")
