// Writes the demonstration's four pictures into the directory given as the only argument.
#include "picture_writers.h"
#include "pictures.h"

#include <cstdio>
#include <string>

// Computes each picture, writes it into the given directory and turns the results into an exit
// status: 0 when all were written, 1 when one failed, 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argc > 0 ? argv[0] : "generate");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    struct Output {
        const char* name;
        bool written;
    };
    // The initialisers do the writing, in order, so one failure does not stop the rest.
    const Output outputs[] = {
        {"atten2d.tga", WriteTga24(dir + "atten2d.tga", Attenuation2D())},
        {"atten1d.tga", WriteTga24(dir + "atten1d.tga", Attenuation1D())},
        {"normal map.bmp", WriteBmp24(dir + "normal map.bmp", BumpNormalMap())},
        {"light.tga", WriteTga24(dir + "light.tga", LightGlow())},
    };
    int status = 0;
    for (const Output& output : outputs) {
        if (!output.written) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), output.name);
            status = 1;
        }
    }
    return status;
}
