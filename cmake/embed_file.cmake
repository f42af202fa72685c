# Writes a C++ source holding one file's bytes as <NAMESPACE>::<NAME>, of the type <TYPE>
# ({bytes, size}) that <HEADER> declares.
#   cmake -DNAME=<name> -DINPUT=<file> -DOUTPUT=<source.cpp> -DHEADER=<header.h>
#         -DNAMESPACE=<namespace> -DTYPE=<type> -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(file_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
"// Made from ${file_name} when the program was built.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {

const unsigned char kBytes[${size} + 1] = {
    ${bytes}
};

}  // namespace

const ${TYPE} ${NAME} = {kBytes, ${size}};

}  // namespace ${NAMESPACE}
")
# Unchanged bytes leave the source untouched, so that nothing is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
