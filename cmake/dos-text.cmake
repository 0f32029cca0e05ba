# cmake -DIN=file -DOUT=file -P dos-text.cmake: copies a text file with
# every line end made CR LF (lines that already end so are left alone).
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
