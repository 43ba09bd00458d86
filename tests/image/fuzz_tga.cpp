// Image::Load on arbitrary bytes in a file whose name ends in .tga.
#include "image/fuzz_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzload::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzload::LoadInput(data, size, "input.tga");
}
