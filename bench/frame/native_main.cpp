// The scene drawn natively on the host GL, no port linked: the yardstick for the program.
#include <GL/gl.h>

#include "bench/frame/harness.h"
#include "bench/frame/native_renderer.h"
#include "bench/frame/native_window.h"
#include "platform/error_log.h"

namespace {

bool Init(const bench::Options& options) {
    // The pictures' readers log as they do in the program; one run's log, as there.
    errorLog.Reset("Error Log.txt");
    if (!bench::OpenNativeWindow(options.width, options.height, "Lumivane")) return false;
    return bench::InitNativeScene(options.width, options.height, options.lights,
                                  bench::BuildNativeFont());
}

bool Frame() {
    bench::PumpNativeEvents();
    bench::UpdateNativeScene();
    bench::DrawNativeScene();
    bench::PresentNativeWindow();
    glGetError();  // the program reports one pending error per frame
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunHarness(argc, argv, bench::FramePath{"native", Init, Frame, nullptr});
}
