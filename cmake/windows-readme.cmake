# cmake -DIN=README.md -DOUT=README.txt -P windows-readme.cmake: the README
# of the Windows zip, the part of the full one a Windows sysop needs: its
# opening, then its sections on Windows and on the tags, with CR LF line
# ends and the UTF-8 byte-order mark by which Notepad knows its encoding.
# The set-up, the Linux recipes and the developers' sections stay out.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")

# The text of the section "## NAME", up to the next heading of its level.
function(section name out)
  string(FIND "${text}" "\n## ${name}\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "${IN} has no section ${name}")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(LENGTH "## ${name}\n" heading)
  string(SUBSTRING "${rest}" ${heading} -1 after)
  string(FIND "${after}" "\n## " end)
  if(end GREATER_EQUAL 0)
    math(EXPR end "${end} + ${heading} + 1")
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

string(FIND "${text}" "\n## " first)
string(SUBSTRING "${text}" 0 ${first} opening)
section("Windows" windows)
section("Tags" tags)
set(readme "${opening}\n\nQUICKSTART.txt, beside this file, takes you through the first run and the\nnightly task; quorlin.txt is the manual.\n\n${windows}\n${tags}")
# The picture of the full README is not in the zip.
string(REGEX REPLACE "A caller then sees[^\n]*\n[^\n]*\n\n!\\[[^\n]*\n\n" "" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
string(ASCII 239 187 191 mark)
file(WRITE "${OUT}" "${mark}${readme}")
