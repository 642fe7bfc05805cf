# Writes a C++ source that holds the bytes of IN as the function SYMBOL().
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.\n#include <string_view>\nnamespace harnwick {\nnamespace { const char kBytes[] = {${bytes} 0}; }\nstd::string_view ${SYMBOL}() { return std::string_view(kBytes, ${size}); }\n}  // namespace harnwick\n")
