// The scene drawn natively on the host GL, no port linked: the yardstick for the program.
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "bench/frame/harness.h"
#include "bench/frame/native_renderer.h"
#include "bench/frame/native_window.h"
#include "platform/error_log.h"

namespace {

// A whole text file, or an empty string (with the reason) when it cannot be read.
std::string ReadText(const char* file) {
    std::string text;
    std::FILE* in = std::fopen(file, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "native: cannot read %s\n", file);
        return text;
    }
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    std::fclose(in);
    return text;
}

bool Init(const bench::Options& options) {
    // The pictures' readers log as they do in the program; one run's log, as there.
    errorLog.Reset("Error Log.txt");
    if (!bench::OpenNativeWindow(options.width, options.height, "Lumivane"))
        return false;
    static std::string vertexText, fragmentText;
    if (options.vertexProgram != nullptr) {
        vertexText = ReadText(options.vertexProgram);
        if (vertexText.empty())
            return false;
    }
    if (options.fragmentProgram != nullptr) {
        fragmentText = ReadText(options.fragmentProgram);
        if (fragmentText.empty())
            return false;
    }
    const unsigned font = bench::BuildNativeFont();
    // The program's start-up lines, each its own open of the log as there.
    for (const char* line : {"ARB_multitexture supported!", "EXT_compiled_vertex_array supported!",
                             "EXT_texture_edge_clamp supported!",
                             "NV_register_combiners supported!", "NV_vertex_program supported!"})
        errorLog.WriteSuccess("%s", line);
    if (!bench::InitNativeScene(options.width, options.height, options.lights, font,
                                options.vertexProgram != nullptr ? vertexText.c_str() : nullptr,
                                options.fragmentProgram != nullptr ? fragmentText.c_str()
                                                                   : nullptr))
        return false;
    errorLog.WriteSuccess("Demo Initiation Successful");
    errorLog.WriteSuccess("OpenGL Initiation Successful");
    return true;
}

bool Frame() {
    bench::PumpNativeEvents();
    bench::UpdateNativeScene();
    bench::DrawNativeScene();
    bench::PresentNativeWindow();
    // The program reports one pending error per frame, and logs it as one report.
    const GLenum error = glGetError();
    errorLog.BeginReport();
    if (error != GL_NO_ERROR) {
        errorLog.WriteError("OpenGL Error:");
        errorLog.WriteError("\t0x%04X", error);
    }
    errorLog.EndReport();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunHarness(argc, argv, bench::FramePath{"native", Init, Frame, nullptr});
}
