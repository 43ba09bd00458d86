// Writes one small valid picture of every kind into the directory given as argv[1].
#include <cstdio>
#include <string>

#include "image/image_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const fixtures::Sample& sample : fixtures::Samples()) {
        if (!fixtures::WriteFile(std::string(argv[1]) + "/seed-" + sample.name, sample.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", sample.name);
            return 1;
        }
    }
    return 0;
}
