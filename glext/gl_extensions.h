// The names and function types of the five OpenGL extensions the program uses, beyond the
// GL 1.1 header of the platform. Each constant is guarded so that a host gl.h that already
// defines it (Mesa's defines a few of the 1.2 and 1.3 names) is left alone.
#ifndef LUMIVANE_GLEXT_GL_EXTENSIONS_H
#define LUMIVANE_GLEXT_GL_EXTENSIONS_H

#include <windows.h>

#include <GL/gl.h>

// GL_ARB_multitexture
#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif
#ifndef GL_TEXTURE1_ARB
// The unit names are consecutive, so unit n can be written GL_TEXTURE0_ARB + n; for n = 1 that is
// 0x84C0 + 1 = 0x84C1.
#define GL_TEXTURE1_ARB 0x84C1
#endif
#ifndef GL_TEXTURE2_ARB
#define GL_TEXTURE2_ARB 0x84C2
#endif
#ifndef GL_TEXTURE3_ARB
#define GL_TEXTURE3_ARB 0x84C3
#endif
#ifndef GL_ACTIVE_TEXTURE_ARB
// Queries the unit chosen with glActiveTextureARB. The answer is a name such as 0x84C1, not the
// plain index 1.
#define GL_ACTIVE_TEXTURE_ARB 0x84E0
#endif
#ifndef GL_CLIENT_ACTIVE_TEXTURE_ARB
// The counterpart for glClientActiveTextureARB. That selection governs the texture coordinate
// arrays, the other one texture binding and environment; changing one does not move the other.
#define GL_CLIENT_ACTIVE_TEXTURE_ARB 0x84E1
#endif
#ifndef GL_MAX_TEXTURE_UNITS_ARB
// A count, not a name: with a count of 4 the last usable unit is GL_TEXTURE0_ARB + 3 = 0x84C3.
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#endif

// GL_EXT_texture_edge_clamp and the third texture coordinate of GL 1.2
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_TEXTURE_WRAP_R
// GL 1.1 names the wrap parameters of s and t only; this is the one for r.
#define GL_TEXTURE_WRAP_R 0x8072
#endif

// GL_ARB_texture_cube_map
#ifndef GL_NORMAL_MAP_ARB
#define GL_NORMAL_MAP_ARB 0x8511
#endif
#ifndef GL_REFLECTION_MAP_ARB
// Like the mode above, this generates a direction in s, t and r, so generation has to be enabled
// for all three coordinates.
#define GL_REFLECTION_MAP_ARB 0x8512
#endif
#ifndef GL_TEXTURE_CUBE_MAP_ARB
// The target to enable and to bind. Images are not loaded through it but through the six face
// targets below.
#define GL_TEXTURE_CUBE_MAP_ARB 0x8513
#endif
#ifndef GL_TEXTURE_BINDING_CUBE_MAP_ARB
#define GL_TEXTURE_BINDING_CUBE_MAP_ARB 0x8514
#endif
#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB
// First of six consecutive face targets in the order +X, -X, +Y, -Y, +Z, -Z. Face i is therefore
// this value plus i: i = 3 gives 0x8518, the negative Y face. The map is usable only once all six
// faces have square images of the same size and format.
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB 0x8515
#endif
#ifndef GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB 0x8516
#endif
#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB 0x8517
#endif
#ifndef GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB 0x8518
#endif
#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB 0x8519
#endif
#ifndef GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB
// The last face, 0x8515 + 5 = 0x851A; a loop over the faces must stop here, since the next value
// is the proxy target.
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB 0x851A
#endif
#ifndef GL_PROXY_TEXTURE_CUBE_MAP_ARB
// One proxy stands for the whole map: it tests whether a size and format would be accepted,
// without storing an image.
#define GL_PROXY_TEXTURE_CUBE_MAP_ARB 0x851B
#endif
#ifndef GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB
// The limit on a face's edge in texels; one number is enough because faces are square.
#define GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB 0x851C
#endif

// GL_NV_register_combiners
#ifndef GL_REGISTER_COMBINERS_NV
#define GL_REGISTER_COMBINERS_NV 0x8522
#endif
#ifndef GL_VARIABLE_A_NV
// A to D are the inputs of a general combiner stage, which forms the products AB and CD. The final
// combiner has its own A to D.
#define GL_VARIABLE_A_NV 0x8523
#endif
#ifndef GL_VARIABLE_B_NV
#define GL_VARIABLE_B_NV 0x8524
#endif
#ifndef GL_VARIABLE_C_NV
#define GL_VARIABLE_C_NV 0x8525
#endif
#ifndef GL_VARIABLE_D_NV
#define GL_VARIABLE_D_NV 0x8526
#endif
#ifndef GL_VARIABLE_E_NV
// E, F and G belong to the final combiner alone and are set with glFinalCombinerInputNV. E and F
// are multiplied together, and G supplies the alpha.
#define GL_VARIABLE_E_NV 0x8527
#endif
#ifndef GL_VARIABLE_F_NV
#define GL_VARIABLE_F_NV 0x8528
#endif
#ifndef GL_VARIABLE_G_NV
#define GL_VARIABLE_G_NV 0x8529
#endif
#ifndef GL_CONSTANT_COLOR0_NV
// The two constant colours serve twice: as the parameter name when the colour is set with
// glCombinerParameterfvNV, and as the register name when a combiner input reads it.
#define GL_CONSTANT_COLOR0_NV 0x852A
#endif
#ifndef GL_CONSTANT_COLOR1_NV
#define GL_CONSTANT_COLOR1_NV 0x852B
#endif
#ifndef GL_PRIMARY_COLOR_NV
#define GL_PRIMARY_COLOR_NV 0x852C
#endif
#ifndef GL_SECONDARY_COLOR_NV
#define GL_SECONDARY_COLOR_NV 0x852D
#endif
#ifndef GL_SPARE0_NV
// The spare registers carry results from one stage to the next and on to the final combiner. Spare
// 0 has an extra role, as its alpha steers the mux described by GL_COMBINER_MUX_SUM_NV.
#define GL_SPARE0_NV 0x852E
#endif
#ifndef GL_SPARE1_NV
#define GL_SPARE1_NV 0x852F
#endif
#ifndef GL_DISCARD_NV
// An output that throws the result away. glCombinerOutputNV always takes three destinations, so
// this fills the places of results the stage does not need.
#define GL_DISCARD_NV 0x8530
#endif
#ifndef GL_E_TIMES_F_NV
// Readable in the final combiner only, and meaningful once its E and F inputs have been set.
#define GL_E_TIMES_F_NV 0x8531
#endif
#ifndef GL_SPARE0_PLUS_SECONDARY_COLOR_NV
// Also for the final combiner only; GL_COLOR_SUM_CLAMP_NV decides whether this sum is clamped.
#define GL_SPARE0_PLUS_SECONDARY_COLOR_NV 0x8532
#endif
#ifndef GL_UNSIGNED_IDENTITY_NV
// The next eight values are input mappings, applied to a register as it is read. This one turns
// negative values into 0 and leaves the others: -0.5 becomes 0, 0.25 stays 0.25.
#define GL_UNSIGNED_IDENTITY_NV 0x8536
#endif
#ifndef GL_UNSIGNED_INVERT_NV
// One minus the value clamped to 0..1, so 0.25 becomes 0.75. The final combiner accepts just this
// mapping and the one above.
#define GL_UNSIGNED_INVERT_NV 0x8537
#endif
#ifndef GL_EXPAND_NORMAL_NV
// Computes 2v - 1 after raising negatives to 0, which undoes the 0.5 v + 0.5 packing of Vec3: a
// component of -0.5 is packed as 0.25 and read back as -0.5.
#define GL_EXPAND_NORMAL_NV 0x8538
#endif
#ifndef GL_EXPAND_NEGATE_NV
// The negative of the expanded value: 0.25 becomes 0.5, which reverses a packed vector.
#define GL_EXPAND_NEGATE_NV 0x8539
#endif
#ifndef GL_HALF_BIAS_NORMAL_NV
// Subtracts one half without doubling: 0.25 becomes -0.25.
#define GL_HALF_BIAS_NORMAL_NV 0x853A
#endif
#ifndef GL_HALF_BIAS_NEGATE_NV
#define GL_HALF_BIAS_NEGATE_NV 0x853B
#endif
#ifndef GL_SIGNED_IDENTITY_NV
// Passes the register on with its sign. A signed result kept in a spare register needs this, since
// the unsigned mapping would cut its negative part to 0.
#define GL_SIGNED_IDENTITY_NV 0x853C
#endif
#ifndef GL_SIGNED_NEGATE_NV
#define GL_SIGNED_NEGATE_NV 0x853D
#endif
#ifndef GL_SCALE_BY_TWO_NV
// The scales and the bias below apply to a stage's outputs, not to its inputs. GL_NONE stands for
// no scale or no bias.
#define GL_SCALE_BY_TWO_NV 0x853E
#endif
#ifndef GL_SCALE_BY_FOUR_NV
#define GL_SCALE_BY_FOUR_NV 0x853F
#endif
#ifndef GL_SCALE_BY_ONE_HALF_NV
#define GL_SCALE_BY_ONE_HALF_NV 0x8540
#endif
#ifndef GL_BIAS_BY_NEGATIVE_ONE_HALF_NV
// The bias comes before the scale: with GL_SCALE_BY_TWO_NV a result of 0.75 becomes (0.75 - 0.5) *
// 2 = 0.5.
#define GL_BIAS_BY_NEGATIVE_ONE_HALF_NV 0x8541
#endif
#ifndef GL_COMBINER_INPUT_NV
// This and the next two values are query names for the input getters; they read back what
// glCombinerInputNV or glFinalCombinerInputNV set.
#define GL_COMBINER_INPUT_NV 0x8542
#endif
#ifndef GL_COMBINER_MAPPING_NV
#define GL_COMBINER_MAPPING_NV 0x8543
#endif
#ifndef GL_COMBINER_COMPONENT_USAGE_NV
#define GL_COMBINER_COMPONENT_USAGE_NV 0x8544
#endif
#ifndef GL_COMBINER_AB_DOT_PRODUCT_NV
// From here to GL_COMBINER_SUM_OUTPUT_NV the values are query names for the output getters,
// matching the arguments of glCombinerOutputNV. When AB or CD is a dot product, the stage has no
// sum, and the sum output must be GL_DISCARD_NV.
#define GL_COMBINER_AB_DOT_PRODUCT_NV 0x8545
#endif
#ifndef GL_COMBINER_CD_DOT_PRODUCT_NV
#define GL_COMBINER_CD_DOT_PRODUCT_NV 0x8546
#endif
#ifndef GL_COMBINER_MUX_SUM_NV
// Tells whether the third output is the sum AB + CD or a choice of one of the two, made by the
// alpha of spare 0.
#define GL_COMBINER_MUX_SUM_NV 0x8547
#endif
#ifndef GL_COMBINER_SCALE_NV
#define GL_COMBINER_SCALE_NV 0x8548
#endif
#ifndef GL_COMBINER_BIAS_NV
#define GL_COMBINER_BIAS_NV 0x8549
#endif
#ifndef GL_COMBINER_AB_OUTPUT_NV
#define GL_COMBINER_AB_OUTPUT_NV 0x854A
#endif
#ifndef GL_COMBINER_CD_OUTPUT_NV
#define GL_COMBINER_CD_OUTPUT_NV 0x854B
#endif
#ifndef GL_COMBINER_SUM_OUTPUT_NV
#define GL_COMBINER_SUM_OUTPUT_NV 0x854C
#endif
#ifndef GL_MAX_GENERAL_COMBINERS_NV
#define GL_MAX_GENERAL_COMBINERS_NV 0x854D
#endif
#ifndef GL_NUM_GENERAL_COMBINERS_NV
// The number of general stages that run before the final combiner, set with glCombinerParameteriNV
// and limited by the value above. A stage beyond that number has no effect, however it is
// configured.
#define GL_NUM_GENERAL_COMBINERS_NV 0x854E
#endif
#ifndef GL_COLOR_SUM_CLAMP_NV
#define GL_COLOR_SUM_CLAMP_NV 0x854F
#endif
#ifndef GL_COMBINER0_NV
// Stage names are consecutive, so stage i is GL_COMBINER0_NV + i.
#define GL_COMBINER0_NV 0x8550
#endif
#ifndef GL_COMBINER1_NV
#define GL_COMBINER1_NV 0x8551
#endif

// GL_NV_vertex_program
#ifndef GL_VERTEX_PROGRAM_NV
#define GL_VERTEX_PROGRAM_NV 0x8620
#endif
#ifndef GL_VERTEX_STATE_PROGRAM_NV
// The target of programs that run once, on glExecuteProgramNV, instead of once for each vertex;
// their results go to program parameters.
#define GL_VERTEX_STATE_PROGRAM_NV 0x8621
#endif
#ifndef GL_MODELVIEW_PROJECTION_NV
// A matrix name for glTrackMatrixNV: the product of modelview and projection, which takes a vertex
// from object space to clip space in one step.
#define GL_MODELVIEW_PROJECTION_NV 0x8629
#endif
#ifndef GL_IDENTITY_NV
// This and the next three values are the transform argument of glTrackMatrixNV, applied to the
// matrix before it reaches the program parameters.
#define GL_IDENTITY_NV 0x862A
#endif
#ifndef GL_INVERSE_NV
#define GL_INVERSE_NV 0x862B
#endif
#ifndef GL_TRANSPOSE_NV
#define GL_TRANSPOSE_NV 0x862C
#endif
#ifndef GL_INVERSE_TRANSPOSE_NV
// The form that carries normals, which would stop being perpendicular to their surface under a
// non-uniform scale if the plain matrix were used.
#define GL_INVERSE_TRANSPOSE_NV 0x862D
#endif
#ifndef GL_VERTEX_PROGRAM_BINDING_NV
#define GL_VERTEX_PROGRAM_BINDING_NV 0x864A
#endif
#ifndef GL_PROGRAM_ERROR_POSITION_NV
// After glLoadProgramNV this gives the byte offset of the first error in the program text, or -1
// if the program loaded, so it is the way to check a load.
#define GL_PROGRAM_ERROR_POSITION_NV 0x864B
#endif

// Entry-point types, in the calling convention of the platform's GL.
// GL_ARB_multitexture
typedef void(APIENTRY* PFNGLACTIVETEXTUREARBPROC)(GLenum texture);
// APIENTRY is part of each type for a reason: in 32-bit Windows the callee removes the arguments,
// and a pointer type without it would leave the stack wrong after a call.
typedef void(APIENTRY* PFNGLCLIENTACTIVETEXTUREARBPROC)(GLenum texture);
// The glMultiTexCoord types cover one to four coordinates in four number types, each by value or
// by pointer: 4 * 4 * 2 = 32. Coordinates that are not given become t = 0, r = 0 and q = 1.
typedef void(APIENTRY* PFNGLMULTITEXCOORD1DARBPROC)(GLenum target, GLdouble s);
// The pointer carries no length; the digit in the name says how many values are read, here one.
typedef void(APIENTRY* PFNGLMULTITEXCOORD1DVARBPROC)(GLenum target, const GLdouble* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1FARBPROC)(GLenum target, GLfloat s);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1FVARBPROC)(GLenum target, const GLfloat* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1IARBPROC)(GLenum target, GLint s);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1IVARBPROC)(GLenum target, const GLint* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1SARBPROC)(GLenum target, GLshort s);
typedef void(APIENTRY* PFNGLMULTITEXCOORD1SVARBPROC)(GLenum target, const GLshort* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2DARBPROC)(GLenum target, GLdouble s, GLdouble t);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2DVARBPROC)(GLenum target, const GLdouble* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2FARBPROC)(GLenum target, GLfloat s, GLfloat t);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2FVARBPROC)(GLenum target, const GLfloat* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2IARBPROC)(GLenum target, GLint s, GLint t);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2IVARBPROC)(GLenum target, const GLint* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2SARBPROC)(GLenum target, GLshort s, GLshort t);
typedef void(APIENTRY* PFNGLMULTITEXCOORD2SVARBPROC)(GLenum target, const GLshort* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3DARBPROC)(GLenum target, GLdouble s, GLdouble t,
                                                    GLdouble r);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3DVARBPROC)(GLenum target, const GLdouble* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3FARBPROC)(GLenum target, GLfloat s, GLfloat t, GLfloat r);
// A Vec3 fits this call: its floats are consecutive, so the address of its x gives s, t and r, the
// direction a cube map lookup needs.
typedef void(APIENTRY* PFNGLMULTITEXCOORD3FVARBPROC)(GLenum target, const GLfloat* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3IARBPROC)(GLenum target, GLint s, GLint t, GLint r);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3IVARBPROC)(GLenum target, const GLint* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3SARBPROC)(GLenum target, GLshort s, GLshort t, GLshort r);
typedef void(APIENTRY* PFNGLMULTITEXCOORD3SVARBPROC)(GLenum target, const GLshort* v);
// The fourth coordinate is a divisor: s, t and r are divided by q, which allows projected
// textures.
typedef void(APIENTRY* PFNGLMULTITEXCOORD4DARBPROC)(GLenum target, GLdouble s, GLdouble t,
                                                    GLdouble r, GLdouble q);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4DVARBPROC)(GLenum target, const GLdouble* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4FARBPROC)(GLenum target, GLfloat s, GLfloat t, GLfloat r,
                                                    GLfloat q);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4FVARBPROC)(GLenum target, const GLfloat* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4IARBPROC)(GLenum target, GLint s, GLint t, GLint r,
                                                    GLint q);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4IVARBPROC)(GLenum target, const GLint* v);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4SARBPROC)(GLenum target, GLshort s, GLshort t, GLshort r,
                                                    GLshort q);
typedef void(APIENTRY* PFNGLMULTITEXCOORD4SVARBPROC)(GLenum target, const GLshort* v);

// GL_EXT_compiled_vertex_array
typedef void(APIENTRY* PFNGLLOCKARRAYSEXTPROC)(GLint first, GLsizei count);
// No range is passed because there is only one lock at a time; a second lock before this call is
// an error.
typedef void(APIENTRY* PFNGLUNLOCKARRAYSEXTPROC)(void);

// GL_NV_register_combiners
typedef void(APIENTRY* PFNGLCOMBINERPARAMETERFVNVPROC)(GLenum pname, const GLfloat* params);
typedef void(APIENTRY* PFNGLCOMBINERPARAMETERIVNVPROC)(GLenum pname, const GLint* params);
typedef void(APIENTRY* PFNGLCOMBINERPARAMETERFNVPROC)(GLenum pname, GLfloat param);
typedef void(APIENTRY* PFNGLCOMBINERPARAMETERINVPROC)(GLenum pname, GLint param);
// The six arguments share the type GLenum, so the compiler accepts them in the wrong order. The
// portion is GL_RGB or GL_ALPHA, and each needs its own call.
typedef void(APIENTRY* PFNGLCOMBINERINPUTNVPROC)(GLenum stage, GLenum portion, GLenum variable,
                                                 GLenum input, GLenum mapping,
                                                 GLenum componentUsage);
// The destinations come in the order AB, CD, sum, and the three flags at the end follow the scale
// and the bias. Swapped neighbours compile without a warning.
typedef void(APIENTRY* PFNGLCOMBINEROUTPUTNVPROC)(GLenum stage, GLenum portion, GLenum abOutput,
                                                  GLenum cdOutput, GLenum sumOutput, GLenum scale,
                                                  GLenum bias, GLboolean abDotProduct,
                                                  GLboolean cdDotProduct, GLboolean muxSum);
// There is no stage or portion here, because there is a single final combiner.
typedef void(APIENTRY* PFNGLFINALCOMBINERINPUTNVPROC)(GLenum variable, GLenum input, GLenum mapping,
                                                      GLenum componentUsage);
typedef void(APIENTRY* PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC)(GLenum stage, GLenum portion,
                                                               GLenum variable, GLenum pname,
                                                               GLfloat* params);
typedef void(APIENTRY* PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC)(GLenum stage, GLenum portion,
                                                               GLenum variable, GLenum pname,
                                                               GLint* params);
// Unlike the input getters this takes no variable: outputs are set for a whole portion of a stage.
typedef void(APIENTRY* PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC)(GLenum stage, GLenum portion,
                                                                GLenum pname, GLfloat* params);
typedef void(APIENTRY* PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC)(GLenum stage, GLenum portion,
                                                                GLenum pname, GLint* params);
typedef void(APIENTRY* PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC)(GLenum variable, GLenum pname,
                                                                    GLfloat* params);
typedef void(APIENTRY* PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC)(GLenum variable, GLenum pname,
                                                                    GLint* params);

// GL_NV_vertex_program
typedef void(APIENTRY* PFNGLBINDPROGRAMNVPROC)(GLenum target, GLuint id);
typedef void(APIENTRY* PFNGLDELETEPROGRAMSNVPROC)(GLsizei n, const GLuint* ids);
// The params are four floats, handed to the state program as its input attribute 0.
typedef void(APIENTRY* PFNGLEXECUTEPROGRAMNVPROC)(GLenum target, GLuint id, const GLfloat* params);
// Only reserves names; a program exists under one of them after glLoadProgramNV or a first bind.
typedef void(APIENTRY* PFNGLGENPROGRAMSNVPROC)(GLsizei n, GLuint* ids);
// Returns true when all n programs are resident, and then leaves residences unwritten. The array
// is worth reading only after a false result.
typedef GLboolean(APIENTRY* PFNGLAREPROGRAMSRESIDENTNVPROC)(GLsizei n, const GLuint* ids,
                                                            GLboolean* residences);
typedef void(APIENTRY* PFNGLREQUESTRESIDENTPROGRAMSNVPROC)(GLsizei n, const GLuint* ids);
typedef void(APIENTRY* PFNGLGETPROGRAMPARAMETERFVNVPROC)(GLenum target, GLuint index, GLenum pname,
                                                         GLfloat* params);
typedef void(APIENTRY* PFNGLGETPROGRAMPARAMETERDVNVPROC)(GLenum target, GLuint index, GLenum pname,
                                                         GLdouble* params);
typedef void(APIENTRY* PFNGLGETPROGRAMIVNVPROC)(GLuint id, GLenum pname, GLint* params);
// No buffer size is passed, so the caller must first ask for the program's length with
// glGetProgramivNV and provide that much room.
typedef void(APIENTRY* PFNGLGETPROGRAMSTRINGNVPROC)(GLuint id, GLenum pname, GLubyte* program);
typedef void(APIENTRY* PFNGLGETTRACKMATRIXIVNVPROC)(GLenum target, GLuint address, GLenum pname,
                                                    GLint* params);
typedef void(APIENTRY* PFNGLGETVERTEXATTRIBDVNVPROC)(GLuint index, GLenum pname, GLdouble* params);
typedef void(APIENTRY* PFNGLGETVERTEXATTRIBFVNVPROC)(GLuint index, GLenum pname, GLfloat* params);
typedef void(APIENTRY* PFNGLGETVERTEXATTRIBIVNVPROC)(GLuint index, GLenum pname, GLint* params);
typedef void(APIENTRY* PFNGLGETVERTEXATTRIBPOINTERVNVPROC)(GLuint index, GLenum pname,
                                                           GLvoid** pointer);
typedef GLboolean(APIENTRY* PFNGLISPROGRAMNVPROC)(GLuint id);
// The length is explicit, so the text needs no terminator; a terminator counted in len would be
// taken as part of the program.
typedef void(APIENTRY* PFNGLLOADPROGRAMNVPROC)(GLenum target, GLuint id, GLsizei len,
                                               const GLubyte* program);
// Sets one program parameter, which has four components whatever the number type.
typedef void(APIENTRY* PFNGLPROGRAMPARAMETER4FNVPROC)(GLenum target, GLuint index, GLfloat x,
                                                      GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRY* PFNGLPROGRAMPARAMETER4DNVPROC)(GLenum target, GLuint index, GLdouble x,
                                                      GLdouble y, GLdouble z, GLdouble w);
typedef void(APIENTRY* PFNGLPROGRAMPARAMETER4FVNVPROC)(GLenum target, GLuint index,
                                                       const GLfloat* params);
typedef void(APIENTRY* PFNGLPROGRAMPARAMETER4DVNVPROC)(GLenum target, GLuint index,
                                                       const GLdouble* params);
// num counts parameters of four floats, not floats: with num = 4 the call reads 16 floats and
// fills index to index + 3, enough for a matrix.
typedef void(APIENTRY* PFNGLPROGRAMPARAMETERS4FVNVPROC)(GLenum target, GLuint index, GLsizei num,
                                                        const GLfloat* params);
typedef void(APIENTRY* PFNGLPROGRAMPARAMETERS4DVNVPROC)(GLenum target, GLuint index, GLsizei num,
                                                        const GLdouble* params);
// The matrix fills four consecutive parameters from address, which must be a multiple of four.
// Values set by hand in that range are not kept while tracking is on.
typedef void(APIENTRY* PFNGLTRACKMATRIXNVPROC)(GLenum target, GLuint address, GLenum matrix,
                                               GLenum transform);
// The pointer is kept and read at drawing time, so the data must live until then. A stride of 0
// means tightly packed; for Vec3 records with size 3 and GL_FLOAT that is 12 bytes.
typedef void(APIENTRY* PFNGLVERTEXATTRIBPOINTERNVPROC)(GLuint index, GLint size, GLenum type,
                                                       GLsizei stride, const GLvoid* pointer);
// Setting attribute 0 completes a vertex, as glVertex does, so the other attributes of that vertex
// have to be set before it. Components that are not given become y = 0, z = 0 and w = 1.
typedef void(APIENTRY* PFNGLVERTEXATTRIB1SNVPROC)(GLuint index, GLshort x);
typedef void(APIENTRY* PFNGLVERTEXATTRIB1FNVPROC)(GLuint index, GLfloat x);
typedef void(APIENTRY* PFNGLVERTEXATTRIB1DNVPROC)(GLuint index, GLdouble x);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2SNVPROC)(GLuint index, GLshort x, GLshort y);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2FNVPROC)(GLuint index, GLfloat x, GLfloat y);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2DNVPROC)(GLuint index, GLdouble x, GLdouble y);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3SNVPROC)(GLuint index, GLshort x, GLshort y, GLshort z);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3FNVPROC)(GLuint index, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3DNVPROC)(GLuint index, GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4SNVPROC)(GLuint index, GLshort x, GLshort y, GLshort z,
                                                  GLshort w);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4FNVPROC)(GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                                  GLfloat w);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4DNVPROC)(GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                                  GLdouble w);
// Bytes are scaled to 0..1, so 255 arrives as 1.0, which suits colours; the short forms pass their
// numbers on unscaled.
typedef void(APIENTRY* PFNGLVERTEXATTRIB4UBNVPROC)(GLuint index, GLubyte x, GLubyte y, GLubyte z,
                                                   GLubyte w);
typedef void(APIENTRY* PFNGLVERTEXATTRIB1SVNVPROC)(GLuint index, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB1FVNVPROC)(GLuint index, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB1DVNVPROC)(GLuint index, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2SVNVPROC)(GLuint index, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2FVNVPROC)(GLuint index, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB2DVNVPROC)(GLuint index, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3SVNVPROC)(GLuint index, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3FVNVPROC)(GLuint index, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB3DVNVPROC)(GLuint index, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4SVNVPROC)(GLuint index, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4FVNVPROC)(GLuint index, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4DVNVPROC)(GLuint index, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIB4UBVNVPROC)(GLuint index, const GLubyte* v);
// Sets n attributes starting at index, the highest first: index 0 with n = 3 sets 2, 1 and then 0,
// so the vertex is completed last.
typedef void(APIENTRY* PFNGLVERTEXATTRIBS1SVNVPROC)(GLuint index, GLsizei n, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS1FVNVPROC)(GLuint index, GLsizei n, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS1DVNVPROC)(GLuint index, GLsizei n, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS2SVNVPROC)(GLuint index, GLsizei n, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS2FVNVPROC)(GLuint index, GLsizei n, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS2DVNVPROC)(GLuint index, GLsizei n, const GLdouble* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS3SVNVPROC)(GLuint index, GLsizei n, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS3FVNVPROC)(GLuint index, GLsizei n, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS3DVNVPROC)(GLuint index, GLsizei n, const GLdouble* v);
// Each attribute takes four values here, so n = 2 reads eight shorts; n is not the length of the
// array.
typedef void(APIENTRY* PFNGLVERTEXATTRIBS4SVNVPROC)(GLuint index, GLsizei n, const GLshort* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS4FVNVPROC)(GLuint index, GLsizei n, const GLfloat* v);
typedef void(APIENTRY* PFNGLVERTEXATTRIBS4DVNVPROC)(GLuint index, GLsizei n, const GLdouble* v);
// Four bytes per attribute, scaled to 0..1 as in the single form.
typedef void(APIENTRY* PFNGLVERTEXATTRIBS4UBVNVPROC)(GLuint index, GLsizei n, const GLubyte* v);

#endif
