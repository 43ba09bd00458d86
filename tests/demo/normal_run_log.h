// The log of a normal run, start to Escape, line for line, as regular expressions. The pixel
// format's bit counts are the driver's.
#ifndef LUMIVANE_TESTS_DEMO_NORMAL_RUN_LOG_H
#define LUMIVANE_TESTS_DEMO_NORMAL_RUN_LOG_H

// The end-to-end test first requires the log to have exactly as many lines as this array has
// entries, then applies std::regex_match to each pair by index. A message added, dropped or moved
// in the program therefore needs the same change at the same place here. Each pattern must cover
// its whole line, so literal dots and parentheses are escaped: \\(640, 480\\) matches "(640,
// 480)", while bare parentheses would form a group and match only "640, 480". \\d+ accepts one or
// more digits, such as 8 or 24.
inline const char* const normalRunLog[] = {
    "<-> Window Class Registered",
    "<-> Window Created\\.",
    "<-> DC Created",
    "<-> Pixel Format Found\\.",
    "<-> Pixel Format set\\.",
    "<-> GL Rendering Context Created\\.",
    "<-> GL Rendering Context Activated\\.",
    "",
    "<-> Window Size: \\(640, 480\\)",
    "<-> Color Buffer Bits \\(R, G, B, A\\): \\(\\d+, \\d+, \\d+, \\d+\\)",
    "<-> Depth Buffer Bits: \\d+",
    "<-> Stencil Buffer Bits: \\d+",
    "",
    "<-> Window Created!",
    "",
    "<-> Font created successfully\\.",
    "<-> ARB_multitexture supported!",
    "<-> EXT_compiled_vertex_array supported!",
    "<-> EXT_texture_edge_clamp supported!",
    "<-> NV_register_combiners supported!",
    "<-> NV_vertex_program supported!",
    "<-> Loading atten2d\\.tga in LoadUncompressedTGA\\(\\)",
    "<-> Loaded atten2d\\.tga correctly\\.",
    "<-> Loading atten1d\\.tga in LoadUncompressedTGA\\(\\)",
    "<-> Loaded atten1d\\.tga correctly\\.",
    "<-> Loading normal map\\.bmp in Load24bitBMP\\(\\)",
    "<-> Loaded normal map\\.bmp correctly\\.",
    "<-> Loading light\\.tga in LoadUncompressedTGA\\(\\)",
    "<-> Loaded light\\.tga correctly\\.",
    "<-> Demo Initiation Successful",
    "<-> OpenGL Initiation Successful",
    "",
    "<-> DC and RC released\\.",
    "<-> Rendering Context Released\\.",
    "<-> Device Context Released\\.",
    "<-> hWnd released\\.",
    "<-> Class unregistered\\.",
    "<-> Exiting\\.\\.\\.",
};

#endif
