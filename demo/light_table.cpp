#include "demo/light_table.h"

// Red round (4, 0, 0) in the XY plane; blue in the XZ plane; yellow in the XY plane the other
// way round; green in the YZ plane.
const LightTableRow lightTable[lightTableRows] = {
    {{1, 0, 0}, Vec3(4, 0, 0), Vec3(0, 0, 1), Vec3(4, 0, 0), 0, 120, 6},
    {{0, 0, 1}, Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(8, 0, 0), 60, 120, 10},
    {{1, 1, 0}, Vec3(0, 0, 0), Vec3(0, 0, -1), Vec3(7.5f, 0, 0), 120, 60, 7},
    {{0, 1, 0}, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 7, 0), 180, 90, 6},
};
