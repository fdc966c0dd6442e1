# Writes the detector's model file as a C++ array:
#   cmake -DINPUT=detect_model.bin -DOUTPUT=detect_model_data.cpp -P embed_model.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
"// Generated at build time from data/detect_model.bin by embed_model.cmake; do not edit.
#include \"detect/ranked/model_layout.h\"

namespace qz::detect {
const unsigned char kModelFile[kModelBytes] = {
${bytes}};
}  // namespace qz::detect
")
