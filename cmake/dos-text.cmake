# cmake -DIN=file -DOUT=file [-DMARK=ON] -P dos-text.cmake: copies a text
# file with every line end made CR LF (lines that already end so are left
# alone); with MARK, a UTF-8 file gets the byte-order mark that tells
# Notepad its encoding.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(MARK)
  string(ASCII 239 187 191 mark)
  set(text "${mark}${text}")
endif()
file(WRITE "${OUT}" "${text}")
