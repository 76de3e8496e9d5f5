// The OpenGL ES 1.1 fixed-function entry points the 1.1 driver calls (the functions it shares
// with 2.0 stay in SGLDispatch), resolved through the context, and the 1.1 enumerants.
#pragma once

#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

// X(return type, name without the gl prefix, (parameters), (arguments))
#define ZORVIK_GLES1_FUNCTIONS(X) \
    X(void, AlphaFunc, (GLenum func, GLfloat ref), (func, ref)) \
    X(void, ClientActiveTexture, (GLenum texture), (texture)) \
    X(void, ClipPlanef, (GLenum plane, const GLfloat* equation), (plane, equation)) \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a)) \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, DisableClientState, (GLenum array), (array)) \
    X(void, EnableClientState, (GLenum array), (array)) \
    X(void, Fogf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, Fogfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, LightModelf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params)) \
    X(void, LoadIdentity, (void), ()) \
    X(void, LoadMatrixf, (const GLfloat* m), (m)) \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
    X(void, MatrixMode, (GLenum mode), (mode)) \
    X(void, MultMatrixf, (const GLfloat* m), (m)) \
    X(void, MultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q)) \
    X(void, Normal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
    X(void, PointParameterf, (GLenum pname, GLfloat param), (pname, param)) \
    X(void, PointParameterfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, PointSize, (GLfloat size), (size)) \
    X(void, PopMatrix, (void), ()) \
    X(void, PushMatrix, (void), ()) \
    X(void, ShadeModel, (GLenum mode), (mode)) \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, TexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params)) \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer))

// One function pointer per row of ZORVIK_GLES1_FUNCTIONS, null until loadGLES1Dispatch or
// makeRecordingGLES1Dispatch supplies it. Calling through a null entry is undefined behaviour, so
// complete() has to be true before code calls entries without testing them. Copying the struct
// copies plain pointers and owns nothing, so a copy is only as good as the context its addresses
// were resolved from. A new row in the list adds the field, its lookup, its check in complete()
// and its recording wrapper together, which is why none of these is written by hand.
struct SGLES1Dispatch {
// The AlphaFunc row, for example, becomes void(GL_APIENTRY* AlphaFunc)(GLenum func, GLfloat ref) =
// nullptr. GL_APIENTRY belongs in the pointer type because the calling convention must match that
// of the driver's function; on platforms where it is not the default, a plain pointer would pass
// the arguments wrongly. The args column is unused here and serves the wrappers that forward a
// call. The field name lacks the gl prefix, which the loader puts back when it builds the string
// to look up.
#define ZORVIK_GLES1_FIELD(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
    // Fields follow the order of the list, so moving a row changes the layout of the struct, and
    // every source file that includes this header has to be rebuilt with the same list.
    ZORVIK_GLES1_FUNCTIONS(ZORVIK_GLES1_FIELD)
#undef ZORVIK_GLES1_FIELD
    bool complete() const;
};

// Every entry through getProcAddress (null when unknown).
void loadGLES1Dispatch(SGLES1Dispatch& table, GLProcAddressFunction getProcAddress, void* user);
// The shared table for a 1.1 context: the 2.0 table with the OES entry points of blend equation,
// mipmap generation, framebuffers and render buffers where the context has them.
void applyGLES1EntryPoints(SGLDispatch& table, GLProcAddressFunction getProcAddress, void* user);
// A table whose entries record each call into the active CGLCallRecorder, then call target.
SGLES1Dispatch makeRecordingGLES1Dispatch(const SGLES1Dispatch& target);

// OpenGL ES 1.1 enumerants (the 2.0 headers lack them).
namespace gles1 {
// The names drop the GL_ prefix and sit in their own namespace, so short ones such as ADD, LINEAR
// or POSITION do not spill into zorvik::video. Some values are the base of a run: light i is
// LIGHT0 + i, so light 3 is 0x4003, and clip plane 2 is CLIP_PLANE0 + 2 = 0x3002. The MAX_ entries
// are keys to query the context with, not the limits themselves. TEXTURE_MATRIX_MODE has the value
// of GL_TEXTURE and selects the texture matrix stack in MatrixMode.
constexpr GLenum ALPHA_TEST = 0x0BC0, LIGHTING = 0x0B50, LIGHT0 = 0x4000, LIGHT_MODEL_TWO_SIDE = 0x0B52,
                 LIGHT_MODEL_AMBIENT = 0x0B53, COLOR_MATERIAL = 0x0B57, NORMALIZE = 0x0BA1, FLAT = 0x1D00,
                 SMOOTH = 0x1D01, FOG = 0x0B60, FOG_DENSITY = 0x0B62, FOG_START = 0x0B63, FOG_END = 0x0B64,
                 FOG_MODE = 0x0B65, FOG_COLOR = 0x0B66, FOG_HINT = 0x0C54, PERSPECTIVE_CORRECTION_HINT = 0x0C50,
                 EXP = 0x0800, EXP2 = 0x0801, LINEAR = 0x2601, TEXTURE_ENV = 0x2300, TEXTURE_ENV_MODE = 0x2200,
                 TEXTURE_ENV_COLOR = 0x2201, MODULATE = 0x2100, DECAL = 0x2101, ADD = 0x0104, COMBINE = 0x8570,
                 COMBINE_RGB = 0x8571, COMBINE_ALPHA = 0x8572, RGB_SCALE = 0x8573, ADD_SIGNED = 0x8574,
                 INTERPOLATE = 0x8575, CONSTANT = 0x8576, PRIMARY_COLOR = 0x8577, PREVIOUS = 0x8578,
                 SUBTRACT = 0x84E7, DOT3_RGB = 0x86AE, SRC0_RGB = 0x8580, SRC0_ALPHA = 0x8588,
                 OPERAND0_RGB = 0x8590, OPERAND0_ALPHA = 0x8598, ALPHA_SCALE = 0x0D1C, CLIP_PLANE0 = 0x3000,
                 MAX_LIGHTS = 0x0D31, MAX_CLIP_PLANES = 0x0D32, MAX_TEXTURE_UNITS = 0x84E2, VERTEX_ARRAY = 0x8074,
                 NORMAL_ARRAY = 0x8075, COLOR_ARRAY = 0x8076, TEXTURE_COORD_ARRAY = 0x8078, MODELVIEW = 0x1700,
                 PROJECTION = 0x1701, POINT_FADE_THRESHOLD_SIZE = 0x8128, POINT_DISTANCE_ATTENUATION = 0x8129,
                 AMBIENT = 0x1200, DIFFUSE = 0x1201, SPECULAR = 0x1202, POSITION = 0x1203, SPOT_DIRECTION = 0x1204,
                 SPOT_EXPONENT = 0x1205, SPOT_CUTOFF = 0x1206, CONSTANT_ATTENUATION = 0x1207,
                 LINEAR_ATTENUATION = 0x1208, QUADRATIC_ATTENUATION = 0x1209, EMISSION = 0x1600,
                 SHININESS = 0x1601, TEXTURE_FILTER_CONTROL = 0x8500, TEXTURE_LOD_BIAS = 0x8501,
                 STENCIL_INDEX8 = 0x8D48, TEXTURE_MATRIX_MODE = 0x1702;
} // namespace gles1

} // namespace zorvik::video
