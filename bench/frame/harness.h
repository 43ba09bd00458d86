// The frame harness both benchmark executables share: options, the warm-up and the timed
// frames, the allocation count and the start-up probe, and one line of JSON with the figures.
#ifndef LUMIVANE_BENCH_FRAME_HARNESS_H
#define LUMIVANE_BENCH_FRAME_HARNESS_H

namespace bench {

struct Options {
    int width = 640;
    int height = 480;
    int lights = 4;                // 1 to 4: lights 0 .. lights-1 are on
    int warmup = 30;               // frames drawn before the clock starts
    int frames = 200;              // frames timed
    bool countAllocations = false; // count heap allocations instead of timing
    bool startup = false;          // time a fresh process to its first presented frame
    bool tuneHeap = false;         // keep glibc from trimming and regrowing the heap
    long long launchNs = -1;       // set in the child the start-up probe launches
    int xserverPid = 0;            // the X server, whose CPU time per frame is reported
    // Taking turns with other harness processes: before each burst of timed frames (and
    // before the warm-up) a byte is read from turnIn; after it, one is written to turnOut.
    int turnIn = -1;
    int turnOut = -1;
    int turnPort = -1; // on Windows, the same over a TCP connection to this local port
    int bursts = 1;    // the timed frames in this many bursts
    int windowX = -1;  // the window's top-level moved here, so that turns' windows do not overlap
    const char* runDir = nullptr;     // where the pictures and the vertex program are
    const char* screenshot = nullptr; // a PPM of the last frame, to compare the two paths
    // Every ARB program the host holds after the frames, written into this directory
    // ("vertex_N.txt", "fragment_N.txt"): what the port made of the program's NV state.
    const char* dumpPrograms = nullptr;
    // The native path's own programs replaced by these (for example the port's, as dumped).
    const char* vertexProgram = nullptr;
    const char* fragmentProgram = nullptr;
};

struct FramePath {
    const char* name;
    // Everything up to the first frame: window and context of the size asked, scene, lights.
    bool (*init)(const Options& options);
    // One frame, as the frame loop runs it; false when the loop would end.
    bool (*frame)();
    // After the last frame, as the program shuts down; may be null.
    void (*shutdown)();
};

// Parses argv, runs the path and prints its figures on standard output; the exit code.
int RunHarness(int argc, char** argv, const FramePath& path);

} // namespace bench

#endif
