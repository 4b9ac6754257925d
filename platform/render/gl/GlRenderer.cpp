/*
 * Draws camera views and 2D batches with OpenGL, and needs a current context for all of its GL
 * work. After Init, a frame runs from BeginFrame through one RenderView per camera and any
 * DrawBatch2D calls to EndFrame. Views for the window may go to a smaller scene target, which is
 * stretched over the window before the first 2D batch, a readback or the end of the frame. Within
 * a view, the sorted lists and the uploaded matrices are shared by the shadow and colour passes.
 * Meshes and textures carry their own GL objects, which are refreshed when their version changes.
 */
#include "platform/render/gl/GlRenderer.h"

#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/Log.h"

namespace sky {

namespace {

// Bodies are shared between GL 3.3 core and GLES 3; only the version line differs.
constexpr const char* kVersion = "#version 330 core\n";

// Locations 0 to 3 advance per vertex and 4 to 7 hold the four columns of the instance's world
// matrix. The numbers must match the attribute setup in BindMesh and Init. The texture transform
// scales before it shifts: a coordinate of 1 with scale 2 and offset 0.5 becomes 2.5.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec4 uMainTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 w = model * vec4(aPos, 1.0);
  vWorld = w.xyz;
  mat3 m3 = mat3(model);
  // The inverse transpose keeps normals right under non-uniform scale; a flattened object keeps its own.
  vNormal = abs(determinant(m3)) > 1e-12 ? transpose(inverse(m3)) * aNormal : aNormal;
  vUV = aUV * uMainTexST.xy + uMainTexST.zw;
  vColor = aColor;
  gl_Position = uViewProj * w;
}
)";

// Light direction is the way the light travels, hence the minus sign in the dot product. Shadows
// dim only the directional part, never the ambient one: with two of four taps lit and strength
// 0.8, 0.6 of the light remains. Fog modes are compared at half values because the mode arrives as
// a float. The factor f is the share of the surface colour that stays: linear fog from 10 to 50 at
// distance 20 gives 0.75. Emission is added before the fog, so glowing surfaces fade with distance
// as well.
constexpr const char* kMeshFs = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uMainTex;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uLit;
uniform vec3 uCameraPos;
uniform vec4 uFogColor;
uniform vec4 uFogParams;  // mode, density, start, end
uniform float uAlphaCutoff;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowStrength;  // 0: no shadows
uniform vec2 uShadowTexel;
out vec4 fragColor;
// How much of the light reaches this point: four taps of the depth map, each compared and blended by the
// hardware, for soft edges at the price of one lookup's worth of code.
float Lit(vec3 n) {
  if (uShadowStrength <= 0.0) return 1.0;
  // Pushed out along the normal, so a surface does not shade itself.
  vec4 p = uShadowMatrix * vec4(vWorld + n * 0.03, 1.0);
  vec3 s = p.xyz / p.w;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  float sum = 0.0;
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, -0.5) * uShadowTexel, s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, -0.5) * uShadowTexel, s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, 0.5) * uShadowTexel, s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, 0.5) * uShadowTexel, s.z));
  return mix(1.0, sum * 0.25, uShadowStrength);
}
void main() {
  vec4 c = texture(uMainTex, vUV) * uColor * vColor;
  if (c.a < uAlphaCutoff) discard;
  vec3 rgb = c.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    float diff = max(dot(n, -uLightDir), 0.0);
    rgb = c.rgb * (uAmbient + uLightColor * diff * (diff > 0.0 ? Lit(n) : 1.0));
  }
  rgb += uEmission;
  if (uFogParams.x > 0.5) {
    float d = length(vWorld - uCameraPos);
    float f;
    if (uFogParams.x < 1.5) {
      f = clamp((uFogParams.w - d) / max(uFogParams.w - uFogParams.z, 1e-4), 0.0, 1.0);
    } else if (uFogParams.x < 2.5) {
      f = exp(-uFogParams.y * d);
    } else {
      float k = uFogParams.y * d;
      f = exp(-k * k);
    }
    rgb = mix(uFogColor.rgb, rgb, f);
  }
  fragColor = vec4(rgb, c.a);
}
)";

// Depth only, from the light: the same instanced vertices as the mesh pass.
constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0); }
)";

// Nothing to compute: depth is written without the fragment shader's help, and the shadow
// framebuffer has no colour attachment.
constexpr const char* kDepthFs = R"(
precision highp float;
void main() {}
)";

// Maps pixels with the origin at the bottom left to clip space: on a 1280x720 screen the point
// (640, 180) becomes (0, -0.5).
constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFs = R"(
precision highp float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Owned by the mesh it was built from, through SetGpu. Its destructor calls GL, so the object must
// be released while the context is current.
class GlMesh : public GpuResource {
 public:
  GLuint vao = 0, vbo = 0, ibo = 0;
  ~GlMesh() override {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

// Ordinary textures use only tex. Render textures add a framebuffer and, when they ask for depth
// bits, a depth renderbuffer.
class GlTexture : public GpuResource {
 public:
  GLuint tex = 0, fbo = 0, depth = 0;
  ~GlTexture() override {
    glDeleteTextures(1, &tex);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

GLuint Compile(GLenum type, const char* body, const char* what) {
  GLuint s = glCreateShader(type);
  // GLSL wants the version line before anything else, so it goes in as the first of two strings.
  // The null length array below tells GL that both end in a zero byte.
  const char* parts[2] = {kVersion, body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(fmt::format("GL: {} shader does not compile: {}", what, log));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 after logging when a stage or the link fails; callers test for that instead of using
// an unusable program.
GLuint Link(const char* vs, const char* fs, const char* what) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, what), f = Compile(GL_FRAGMENT_SHADER, fs, what);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The shaders are still attached, so GL only marks them here and frees them together with the
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(fmt::format("GL: {} program does not link: {}", what, log));
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Grows a GL buffer to hold `bytes` (doubling, so growth stops early) and uploads the data.
void Upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
  // The element buffer binding belongs to the bound vertex array, so callers must bind the right
  // vertex array before uploading indices.
  glBindBuffer(target, buffer);
  // With a capacity of 1000 bytes, a request for 1200 allocates 2000. The capacity belongs to one
  // buffer and must be passed with that same buffer each time. A request that fits reuses the
  // storage and overwrites its start.
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Blended surfaces test depth but do not write it, so one transparent surface does not hide
// another drawn after it. The opaque case turns depth writing back on. Additive blending leaves
// the target's alpha alone, while alpha blending accumulates coverage: 0.5 over 1 stays 1.
void SetBlend(BlendMode b) {
  if (b == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return;
  }
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  if (b == BlendMode::Additive)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  if (!ready_) return;
  glDeleteProgram(meshProgram_);
  glDeleteProgram(uiProgram_);
  // The guarded objects may not exist: the depth program is optional, and the shadow map and scene
  // target are created on first need.
  if (depthProgram_) glDeleteProgram(depthProgram_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  GLuint buffers[] = {instanceVbo_, dynVbo_, dynIbo_, uiVbo_, uiIbo_};
  glDeleteBuffers(5, buffers);
  GLuint vaos[] = {dynVao_, uiVao_};
  glDeleteVertexArrays(2, vaos);
  glDeleteTextures(1, &dotTexture_);
  if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
  if (sceneColor_) glDeleteTextures(1, &sceneColor_);
  if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
  if (frameFence_) glDeleteSync(frameFence_);
}

bool GlRenderer::Init() {
  meshProgram_ = Link(kMeshVs, kMeshFs, "mesh");
  uiProgram_ = Link(kUiVs, kUiFs, "2D");
  depthProgram_ = Link(kDepthVs, kDepthFs, "shadow depth");
  // The depth program is not required here. Without it EnsureShadowMap refuses and the views are
  // drawn unshadowed.
  if (!meshProgram_ || !uiProgram_) return false;
  auto loc = [&](const char* n) { return glGetUniformLocation(meshProgram_, n); };
  // The list is positional, so its order must match the order of the fields in u_.
  u_ = {loc("uViewProj"), loc("uMainTexST"), loc("uMainTex"), loc("uColor"), loc("uEmission"),
        loc("uLightDir"), loc("uLightColor"), loc("uAmbient"), loc("uLit"), loc("uCameraPos"),
        loc("uFogColor"), loc("uFogParams"), loc("uAlphaCutoff"), loc("uShadowMap"), loc("uShadowMatrix"),
        loc("uShadowStrength"), loc("uShadowTexel")};
  if (depthProgram_) depthViewProj_ = glGetUniformLocation(depthProgram_, "uLightViewProj");
  uiScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
  uiTex_ = glGetUniformLocation(uiProgram_, "uTex");

  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);
  glGenBuffers(1, &dynIbo_);
  // The vertex array records which buffer each attribute reads and which index buffer is used, so
  // both buffers are bound before the pointers are set. DrawDynamic then only has to bind the
  // vertex array.
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo_);
  const GLsizei stride = sizeof(DynVertex);
  // A vertex is 3 position, 3 normal, 2 texture and 4 colour floats, which puts the parts at bytes
  // 0, 12, 24 and 32. BindMesh repeats this layout, so the two must change together.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiIbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  // Two floats of position, two of texture coordinate, then four colour bytes at offset 16. The
  // bytes are normalised, so 255 reaches the shader as 1.0.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D), reinterpret_cast<void*>(16));
  glBindVertexArray(0);

  // Particles without a material draw as soft round dots.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      // Measured from the middle of the pixel and scaled to -1..1: column 0 gives -0.96875 and
      // column 16 gives 0.03125.
      float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      // Falls from 1 at the centre to 0 at the rim and stays 0 in the corners. It is squared below
      // for a softer edge: halfway out, 0.5 becomes 0.25, stored as 63.
      float a = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &dot[(y * kDot + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * a * 255);
    }
  glGenTextures(1, &dotTexture_);
  glBindTexture(GL_TEXTURE_2D, dotTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDot, kDot, 0, GL_RGBA, GL_UNSIGNED_BYTE, dot.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    Log::Error(fmt::format("GL: error 0x{:x} while setting up the renderer", err));
    return false;
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info(fmt::format("GL renderer ready: {} ({})", version ? version : "?", renderer ? renderer : "?"));
  ready_ = true;
  return true;
}

void GlRenderer::BeginFrame(int width, int height) {
  // A picture drawn for another size cannot stand in for this frame.
  if (width != width_ || height != height_) mustRedraw_ = true;
  width_ = width;
  height_ = height;
  kept_ = false;
  stats_ = {};
  // One size for the whole frame: every view of it lands in the same target.
  frameScale_ = renderScale_;
  sceneDrawn_ = sceneResolved_ = false;
}

void GlRenderer::SetRenderScale(float scale) {
  // Written as a negated comparison so that NaN falls back to full size along with zero and
  // negative values. Anything else is held between 0.25 and 1.
  if (!(scale > 0.0f)) scale = 1.0f;
  renderScale_ = std::clamp(scale, 0.25f, 1.0f);
}

// Marks the end of the commands issued so far, so it belongs after the frame's drawing. Only one
// fence is kept, and an older one nobody waited for is dropped.
void GlRenderer::FenceFrame() {
  if (!ready_) return;
  if (frameFence_) glDeleteSync(frameFence_);
  frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Returns the seconds spent waiting. The fence is used up by the call, so a second call without a
// new FenceFrame returns 0 at once.
double GlRenderer::WaitForFencedFrame(double timeoutSeconds) {
  if (!frameFence_) return 0.0;
  const auto start = std::chrono::steady_clock::now();
  // GL counts in nanoseconds: 0.005 seconds becomes 5000000. A negative timeout becomes 0, which
  // only polls.
  const auto timeout = static_cast<GLuint64>(std::max(timeoutSeconds, 0.0) * 1e9);
  // The flush bit sends pending commands to the GPU. Without it the fence itself might still sit
  // in the queue and the wait could run to its timeout.
  const GLenum result = glClientWaitSync(frameFence_, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
  glDeleteSync(frameFence_);
  frameFence_ = nullptr;
  // A driver that never signals must not hold the game: the frame goes on, paced by the clock alone.
  if (result == GL_WAIT_FAILED || result == GL_TIMEOUT_EXPIRED)
    Log::Debug(fmt::format("GL: the last frame's fence {}", result == GL_WAIT_FAILED ? "failed" : "timed out"));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes the reduced target fit the window and this frame's scale: 1280x720 at 0.5 gives 640x360,
// and no side goes below 1. A target that already has that size is reused.
bool GlRenderer::EnsureSceneTarget() {
  const int w = std::max(1, static_cast<int>(std::lround(width_ * frameScale_)));
  const int h = std::max(1, static_cast<int>(std::lround(height_ * frameScale_)));
  if (sceneFbo_ && w == sceneW_ && h == sceneH_) return true;
  // One failure is remembered, so the same attempt and error message do not repeat every frame.
  if (sceneFailed_) return false;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  // On a size change the names stay and only the storage behind them is replaced.
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps. This texture has none, so a filter without them
  // must be set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Log::Error(fmt::format("GL: the scaled scene target ({}x{}) is incomplete; drawing at full size", w, h));
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
    sceneFailed_ = true;
    return false;
  }
  sceneW_ = w;
  sceneH_ = h;
  return true;
}

// Chooses where a view is drawn and reports that target's size, from which the caller computes its
// viewport. The same fractions of the screen therefore work at either resolution.
void GlRenderer::BindViewTarget(RenderTexture* target, int& width, int& height) {
  // Once the 2D layer is on the window, later views of the frame go straight there, or the stretch would
  // have to cover the layer again.
  if (target != nullptr || frameScale_ >= 1.0f || sceneResolved_ || !EnsureSceneTarget()) {
    BindTarget(target, width, height);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  width = sceneW_;
  height = sceneH_;
  // Runs for the first view of the frame only. A later view, or a rebind after the shadow pass,
  // keeps what has been drawn.
  if (!sceneDrawn_) {
    // The whole target is stretched over the window: what no view covers this frame must not show an old one.
    sceneDrawn_ = true;
    // Clearing obeys the scissor box and the depth mask, so earlier state could otherwise leave
    // part of the old picture or depth in place.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

// Stretches the reduced scene over the window, at most once a frame and only if a view was drawn
// into it. A second stretch would wipe out whatever was drawn on the window since the first.
void GlRenderer::ResolveScene() {
  if (!sceneDrawn_ || sceneResolved_) return;
  sceneResolved_ = true;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor box would clip the blit as well.
  glDisable(GL_SCISSOR_TEST);
  // Only colour is copied, and linear filtering is allowed for colour but not for depth.
  glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::EndFrame() {
  // Covers frames in which no 2D batch or readback has already done it.
  ResolveScene();
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A kept frame drew nothing, so it must not cancel a pending request to redraw.
  if (!kept_) {
    shown_ = true;
    mustRedraw_ = false;
  }
}

// Returns the GL name of a texture, creating or refreshing it first; null stands for the white
// texture. Doing that work binds the texture on the active unit, so callers select the unit
// beforehand and bind the returned name themselves.
unsigned GlRenderer::TextureFor(const Texture* t) {
  if (t == nullptr) t = Texture2D::whiteTexture().get();
  auto* g = static_cast<GlTexture*>(t->gpu());
  // Render textures have no CPU pixels to upload. Their version is therefore not compared, and
  // only a missing GPU object leads to work here.
  if (t->isRenderTexture()) {
    if (g == nullptr) {
      auto rt = std::make_unique<GlTexture>();
      glGenTextures(1, &rt->tex);
      glBindTexture(GL_TEXTURE_2D, rt->tex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &rt->fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->tex, 0);
      // Any positive depth value gets a 24-bit buffer, and 0 leaves the target without depth
      // testing storage.
      if (static_cast<const RenderTexture*>(t)->depth() > 0) {
        glGenRenderbuffers(1, &rt->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, rt->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t->width(), t->height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->depth);
      }
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error(fmt::format("GL: render texture '{}' ({}x{}) is incomplete", t->name(), t->width(), t->height()));
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      rt->uploadedVersion = t->version();
      // The raw pointer is taken before ownership moves to the texture, because the unique pointer
      // is empty afterwards.
      g = rt.get();
      t->SetGpu(std::move(rt));
    }
    return g->tex;
  }
  // A changed version repeats the upload and the sampling parameters, so a new filter or wrap mode
  // costs a full upload too.
  if (g == nullptr || g->uploadedVersion != t->version()) {
    const auto* t2 = static_cast<const Texture2D*>(t);
    if (g == nullptr) {
      auto fresh = std::make_unique<GlTexture>();
      glGenTextures(1, &fresh->tex);
      g = fresh.get();
      t->SetGpu(std::move(fresh));
    }
    glBindTexture(GL_TEXTURE_2D, g->tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t2->width() > 0 && t2->height() > 0)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t2->pixels().data());
    bool point = t->filterMode() == FilterMode::Point;
    // Mipmaps keep the far end of a long corridor from shimmering.
    if (!point) glGenerateMipmap(GL_TEXTURE_2D);
    // Point takes the nearest texel of the full image. Bilinear filters within the nearest mip
    // level, and Trilinear also blends between two levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST
                          : (t->filterMode() == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                                      : GL_LINEAR_MIPMAP_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = t->wrapMode() == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g->uploadedVersion = t->version();
  }
  return g->tex;
}

// Leaves the mesh's vertex array bound, rebuilding its buffers first if the mesh has changed. The
// matrix attributes 4 to 7 are switched on but have no source yet: each caller must point them at
// instanceVbo_ before drawing.
void GlRenderer::BindMesh(const Mesh& mesh) {
  auto* g = static_cast<GlMesh*>(mesh.gpu());
  if (g == nullptr || g->uploadedVersion != mesh.version()) {
    if (g == nullptr) {
      auto fresh = std::make_unique<GlMesh>();
      glGenVertexArrays(1, &fresh->vao);
      glGenBuffers(1, &fresh->vbo);
      glGenBuffers(1, &fresh->ibo);
      g = fresh.get();
      mesh.SetGpu(std::move(fresh));
    }
    size_t n = mesh.vertices().size();
    std::vector<DynVertex> verts(n);
    // Packs the separate arrays into one vertex layout. Normals, texture coordinates and colours
    // may be shorter than the positions; the missing entries become a backward normal, (0, 0) and
    // white.
    for (size_t i = 0; i < n; ++i) {
      Vector3 p = mesh.vertices()[i];
      Vector3 nn = i < mesh.normals().size() ? mesh.normals()[i] : Vector3::back();
      Vector2 t = i < mesh.uv().size() ? mesh.uv()[i] : Vector2::zero();
      Color c = i < mesh.colors().size() ? mesh.colors()[i] : Color::white();
      verts[i] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, t.x, t.y, c.r, c.g, c.b, c.a};
    }
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(DynVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * 4),
                 mesh.indices().data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(DynVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    for (int k = 0; k < 4; ++k) {
      glEnableVertexAttribArray(4 + k);
      // A divisor of 1 moves on once per instance instead of once per vertex, so all vertices of
      // an instance share its matrix.
      glVertexAttribDivisor(4 + k, 1);
    }
    g->uploadedVersion = mesh.version();
  }
  glBindVertexArray(g->vao);
}

void GlRenderer::BindTarget(RenderTexture* target, int& width, int& height) {
  if (target == nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = width_;
    height = height_;
    return;
  }
  // Creates the framebuffer if the target has none yet, so the GPU object read on the next line
  // exists.
  TextureFor(target);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GlTexture*>(target->gpu())->fbo);
  width = target->width();
  height = target->height();
}

// Builds the shadow map on first need and keeps it. A failure is remembered, and later views go on
// without shadows.
bool GlRenderer::EnsureShadowMap() {
  if (shadowFbo_) return true;
  if (shadowFailed_ || !depthProgram_) return false;
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Linear filtering with comparison: the hardware blends four compared texels per lookup.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling returns the result of a comparison instead of a depth: 1 where the tested depth is
  // less than or equal to the stored one, meaning lit. The shader's shadow sampler type depends on
  // this mode.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so drawing and reading colour are both turned off; otherwise GL
  // may call the framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Log::Error("GL: the shadow depth map is incomplete; drawing without shadows");
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    shadowFailed_ = true;
    return false;
  }
  return true;
}

// Draws the opaque items' depth as seen from the light and returns the matrix from world space to
// shadow map coordinates. SortItems and UploadInstances must have run for this view, because it
// walks opaque_ and reads the matrices from instanceVbo_. It changes the framebuffer, viewport,
// culling and program, which ShadowPass puts back.
Matrix4x4 GlRenderer::RenderShadowMap(const CameraView& view, const DirectionalLight& light,
                                      std::span<const DrawItem> items) {
  // A square of the light's view around the stretch in front of the camera, on whole texels, so the
  // shadows do not crawl as the camera moves.
  const float radius = std::max(light.shadowDistance, 1.0f) * 0.5f + 2.0f;
  const Vector3 dir = light.direction.normalized();
  // For a nearly vertical light the usual up vector is almost parallel to the direction and fixes
  // no rotation, so forward is used instead.
  const Quaternion rot = Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
  // With a shadow distance of 40 the radius is 22 and the centre lies 20 ahead, so the square
  // reaches from 2 behind the camera to 42 in front.
  Vector3 centre = view.position + view.forward * (radius - 2.0f);
  const Quaternion toLight = Quaternion::Inverse(rot);
  // Snapping is done along the light's own axes, where the texels lie. With texels of 0.02, an x
  // of 1.234 becomes 1.22. The depth along the light does not move texels and stays as it is.
  Vector3 local = toLight * centre;
  const float texel = 2.0f * radius / kShadowSize;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  centre = rot * local;
  // The light's eye stands two radii back and the far plane is four radii away, which puts the
  // centre in the middle of the depth range: for radius 22, 44 of 88.
  const Matrix4x4 lightView = Matrix4x4::LookAtView(centre - dir * (radius * 2.0f), rot);
  const Matrix4x4 lightProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.05f, radius * 4.0f);
  const Matrix4x4 lightViewProj = lightProj * lightView;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces, pushed back a little: thin walls and open meshes cast too, without speckling what they light.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, lightViewProj.m);
  const auto casts = [&](const DrawItem& it) {
    return LayerMask(light.shadowCasters).Contains(it.layer) && it.material->shader()->lighting() == LightingModel::Lit;
  };
  for (size_t i = 0; i < opaque_.size();) {
    const DrawItem& first = items[opaque_[i].item];
    size_t j = i + 1;
    // Items that share a material and mesh can still be on different layers, so a run also ends
    // where the answer changes.
    const bool cast = casts(first);
    // Runs of one mesh and material whose instances lie next to each other in the uploaded buffer.
    while (j < opaque_.size()) {
      const DrawItem& it = items[opaque_[j].item];
      if (it.material != first.material || it.mesh != first.mesh || it.submesh != first.submesh || casts(it) != cast)
        break;
      ++j;
    }
    // Only what the light would stop: the chosen layers' lit, solid surfaces.
    if (cast) {
      BindMesh(*first.mesh);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      // Each matrix takes 64 bytes and each column 16, so column 2 of instance 3 starts at byte
      // 224. Moving the pointers selects the first instance, since GL 3.3 has no draw call that
      // takes a base instance.
      for (int k = 0; k < 4; ++k)
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<void*>(i * 64 + k * 16));
      const Mesh::SubMesh& sm = first.mesh->subMeshes()[first.submesh];
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * 4),
                              static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
    }
    i = j;
  }
  // The offset is meant for the depth map only and would shift surfaces in the colour pass.
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Clip space to the depth map's texture space.
  Matrix4x4 bias = Matrix4x4::TRS({0.5f, 0.5f, 0.5f}, Quaternion::identity(), {0.5f, 0.5f, 0.5f});
  // Halving and adding 0.5 takes clip coordinates from -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5
  // and 1 stays 1.
  return bias * lightViewProj;
}

// Sends the material's values to the mesh program, which must be the one in use, since uniforms go
// to the current program. It also sets the blend state and the fog colour, both of which depend on
// the material's blend mode.
void GlRenderer::UseMaterial(const Material& m, const RenderSettings& settings) {
  Color c = m.color();
  glUniform4f(u_.color, c.r, c.g, c.b, c.a);
  Color e = m.emission();
  glUniform3f(u_.emission, e.r, e.g, e.b);
  glUniform1i(u_.lit, m.shader()->lighting() == LightingModel::Lit ? 1 : 0);
  Vector2 s = m.mainTextureScale(), o = m.mainTextureOffset();
  glUniform4f(u_.mainTexST, s.x, s.y, o.x, o.y);
  // No alpha is below -1, so only materials in the AlphaTest queue itself can discard pixels.
  glUniform1f(u_.alphaCutoff, m.renderQueue() == RenderQueue::AlphaTest ? 0.5f : -1.0f);
  // Selected before TextureFor, which may bind the texture while uploading it; unit 1 belongs to
  // the shadow map.
  glActiveTexture(GL_TEXTURE0);
  TexturePtr tex = m.mainTexture();
  glBindTexture(GL_TEXTURE_2D, TextureFor(tex.get()));
  BlendMode blend = m.blend();
  SetBlend(blend);
  // Additive surfaces fade to nothing in fog rather than to the fog colour.
  Color fog = blend == BlendMode::Additive ? Color::black() : settings.fogColor;
  glUniform4f(u_.fogColor, fog.r, fog.g, fog.b, 1.0f);
}

// Draws one camera's view. The order is fixed: sorting fills the lists, the upload lays the
// matrices out in that order, and the shadow and colour passes both find an item's matrix by its
// place in the lists. Opaque items come before blended ones, with lines and billboards last.
void GlRenderer::RenderView(const CameraView& view, const DirectionalLight* light, const RenderSettings& settings,
                            std::span<const DrawItem> items, std::span<const LineItem> lines,
                            std::span<const BillboardBatch> billboards) {
  if (!ready_) return;
  ++stats_.views;
  ViewRect rect;
  // A viewport that rounds to no pixels ends the view here, though it has already been counted in
  // the statistics.
  if (!ClearView(view, rect)) return;
  SetViewState(view, light, settings);
  SortItems(view, items);
  UploadInstances(items);
  ShadowPass(view, light, items, rect);
  DrawItems(items, settings);
  // Lines and billboards: camera-facing strips built on the CPU, drawn without culling.
  glDisable(GL_CULL_FACE);
  DrawLines(view, lines, settings);
  DrawBillboards(view, billboards, settings);
  // Turns depth writing back on and blending off for whatever is drawn next.
  SetBlend(BlendMode::Opaque);
  glBindVertexArray(0);
}

bool GlRenderer::ClearView(const CameraView& view, ViewRect& rect) {
  int tw = 0, th = 0;
  BindViewTarget(view.target, tw, th);
  // The viewport is given in fractions of the target: a width of 0.5 on 1280 pixels is 640.
  int vx = Mathf::RoundToInt(view.viewport.x * tw), vy = Mathf::RoundToInt(view.viewport.y * th);
  int vw = Mathf::RoundToInt(view.viewport.width * tw), vh = Mathf::RoundToInt(view.viewport.height * th);
  if (vw <= 0 || vh <= 0) return false;
  rect = {vx, vy, vw, vh};
  glViewport(vx, vy, vw, vh);
  // Clearing ignores the viewport, so without the scissor box a split-screen camera would wipe its
  // neighbour's half as well.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  GLbitfield clear = 0;
  if (view.clearColor) {
    glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (view.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
  // Clearing depth has no effect while depth writes are off.
  glDepthMask(GL_TRUE);
  if (clear) glClear(clear);
  glDisable(GL_SCISSOR_TEST);

  return true;
}

void GlRenderer::SetViewState(const CameraView& view, const DirectionalLight* light, const RenderSettings& settings) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen

  glUseProgram(meshProgram_);
  Matrix4x4 vp = view.projection * view.view;
  glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, vp.m);
  glUniform1i(u_.mainTex, 0);
  // Without a light the colour is black, so the direction is only a valid placeholder and ambient
  // light alone remains.
  Vector3 ld = light ? light->direction.normalized() : Vector3::down();
  Color lc = light ? light->color * light->intensity : Color::black();
  glUniform3f(u_.lightDir, ld.x, ld.y, ld.z);
  glUniform3f(u_.lightColor, lc.r, lc.g, lc.b);
  glUniform3f(u_.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
  glUniform3f(u_.cameraPos, view.position.x, view.position.y, view.position.z);
  // Mode 0 fails the shader's first fog test, so the remaining values do not matter when fog is
  // off.
  glUniform4f(u_.fogParams, settings.fog ? static_cast<float>(settings.fogMode) : 0.0f, settings.fogDensity,
              settings.fogStartDistance, settings.fogEndDistance);
}

// Rebuilds opaque_ and blended_ as indices into items, without moving the items themselves. Depth
// is the distance along the camera's forward axis to the centre of the mesh's bounds, not the
// straight-line distance.
void GlRenderer::SortItems(const CameraView& view, std::span<const DrawItem> items) {
  // Split into the opaque set (sorted so equal material+mesh runs sit together) and the blended set.
  opaque_.clear();
  blended_.clear();
  for (uint32_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    // The later passes use the mesh, material and submesh without checking, so incomplete items
    // must be dropped here.
    if (!it.mesh || !it.material || it.submesh < 0 || it.submesh >= it.mesh->subMeshCount()) continue;
    if (it.material->isTransparent()) {
      Vector3 c = it.world.MultiplyPoint3x4(it.mesh->bounds().center);
      blended_.push_back({0, Vector3::Dot(c - view.position, view.forward), i});
    } else {
      Vector3 c = it.world.MultiplyPoint3x4(it.mesh->bounds().center);
      opaque_.push_back({0, Vector3::Dot(c - view.position, view.forward), i});
    }
  }
  // The queue comes first because it sets the drawing order. Material, mesh and submesh follow
  // only to bring equal items together, so which material or mesh goes first does not matter.
  std::sort(opaque_.begin(), opaque_.end(), [&](const Sorted& a, const Sorted& b) {
    const DrawItem &x = items[a.item], &y = items[b.item];
    int qx = x.material->renderQueue(), qy = y.material->renderQueue();
    if (qx != qy) return qx < qy;
    if (x.material != y.material) return x.material->instanceId() < y.material->instanceId();
    if (x.mesh != y.mesh) return x.mesh < y.mesh;
    if (x.submesh != y.submesh) return x.submesh < y.submesh;
    // Near to far inside a run, so the depth test rejects hidden pixels before they are shaded.
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.item < b.item;
  });
  // Far to near; equal depths keep the order they were given in. The item index settles ties instead of a stable
  // sort, whose scratch buffer would be a heap allocation on every view of every frame.
  std::sort(blended_.begin(), blended_.end(), [&](const Sorted& a, const Sorted& b) {
    int qa = items[a.item].material->renderQueue(), qb = items[b.item].material->renderQueue();
    if (qa != qb) return qa < qb;
    // Within one queue a surface at depth 12 is drawn before one at depth 5, so the nearer one
    // blends over it.
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.item < b.item;
  });
}

void GlRenderer::UploadInstances(std::span<const DrawItem> items) {
  // Every instance matrix of the view in draw order, uploaded once: opaque runs first, then blended items.
  instanceData_.clear();
  // Blended item k ends up at position opaque_.size() + k, which DrawItems relies on. Skipped
  // items take no place in the buffer.
  for (const Sorted& s : opaque_) instanceData_.insert(instanceData_.end(), items[s.item].world.m, items[s.item].world.m + 16);
  for (const Sorted& s : blended_) instanceData_.insert(instanceData_.end(), items[s.item].world.m, items[s.item].world.m + 16);
  // Sixteen floats make 64 bytes a matrix, so three items upload 192 bytes.
  Upload(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, instanceData_.data(), instanceData_.size() * 4);
}

void GlRenderer::ShadowPass(const CameraView& view, const DirectionalLight* light, std::span<const DrawItem> items,
                            const ViewRect& rect) {
  // The light's depth map first, then back to this view's target and state.
  const bool shadows = light && light->shadows && !view.target && !opaque_.empty() && EnsureShadowMap();
  if (shadows) {
    const Matrix4x4 toShadow = RenderShadowMap(view, *light, items);
    // The depth pass left its own framebuffer, viewport, culling and program behind. All of them
    // are set back before the shadow uniforms, which must reach the mesh program.
    int tw = 0, th = 0;
    BindViewTarget(view.target, tw, th);
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(u_.shadowMatrix, 1, GL_FALSE, toShadow.m);
    glUniform2f(u_.shadowTexel, 1.0f / kShadowSize, 1.0f / kShadowSize);
    // The map stays on unit 1 for the whole view while materials change unit 0, which is made
    // active again below.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
  }
  // Set even without shadows: the colour and shadow samplers are of different types, and GL
  // rejects a draw in which both point at the same unit.
  glUniform1i(u_.shadowMap, 1);
  // Strength 0 makes the shader return full light before it samples the map.
  glUniform1f(u_.shadowStrength, shadows ? light->shadowStrength : 0.0f);
}

// Draws the sorted lists as instanced runs, relying on the program and uniforms from SetViewState
// and the matrices from UploadInstances.
void GlRenderer::DrawItems(std::span<const DrawItem> items, const RenderSettings& settings) {

  // The instance index is the run's first matrix in the uploaded buffer. The attribute pointers
  // are stored in the mesh's vertex array, so they are set again for every run, even when the same
  // mesh was just drawn.
  auto drawRun = [&](const DrawItem& first, size_t instanceIndex, size_t count) {
    BindMesh(*first.mesh);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int k = 0; k < 4; ++k)
      glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<void*>(instanceIndex * 64 + k * 16));
    const Mesh::SubMesh& sm = first.mesh->subMeshes()[first.submesh];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * 4),
                            static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(count);
    // Widened before multiplying, so large instance counts do not overflow an int.
    stats_.triangles += static_cast<int64_t>(sm.indexCount / 3) * static_cast<int64_t>(count);
  };

  // Remembers the last material across both loops, so runs that differ only in mesh skip the
  // uniform and texture setup.
  const Material* bound = nullptr;
  for (size_t i = 0; i < opaque_.size();) {
    const DrawItem& first = items[opaque_[i].item];
    size_t j = i + 1;
    while (j < opaque_.size()) {
      const DrawItem& it = items[opaque_[j].item];
      if (it.material != first.material || it.mesh != first.mesh || it.submesh != first.submesh) break;
      ++j;
    }
    if (first.material != bound) {
      UseMaterial(*first.material, settings);
      bound = first.material;
    }
    drawRun(first, i, j - i);
    i = j;
  }
  // Blended items keep their far-to-near order; neighbours in that order with the same material and mesh (a
  // floor full of blob shadows) still go as one instanced run, which draws them in the same order.
  for (size_t k = 0; k < blended_.size();) {
    const DrawItem& it = items[blended_[k].item];
    size_t j = k + 1;
    while (j < blended_.size()) {
      const DrawItem& next = items[blended_[j].item];
      if (next.material != it.material || next.mesh != it.mesh || next.submesh != it.submesh) break;
      ++j;
    }
    if (it.material != bound) {
      UseMaterial(*it.material, settings);
      bound = it.material;
    }
    // With 10 opaque items, the blended item at position 2 uses matrix 12.
    drawRun(it, opaque_.size() + k, j - k);
    k = j;
  }
}

// Turns each line into a flat strip that faces the camera, with two vertices per point and two
// triangles per segment. Width and colour change with the distance travelled along the line, not
// with the point number.
void GlRenderer::DrawLines(const CameraView& view, std::span<const LineItem> lines, const RenderSettings& settings) {
  // The second row of the view matrix is the camera's up axis in world space.
  Vector3 camUp{view.view.at(1, 0), view.view.at(1, 1), view.view.at(1, 2)};
  for (const LineItem& line : lines) {
    size_t n = line.points.size();
    if (n < 2) continue;
    dyn_.clear();
    dynIndices_.clear();
    float total = 0;
    for (size_t i = 1; i < n; ++i) total += Vector3::Distance(line.points[i - 1], line.points[i]);
    float along = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) along += Vector3::Distance(line.points[i - 1], line.points[i]);
      Vector3 p = line.points[i];
      // An inner point takes its direction from both neighbours, which smooths the corners. An end
      // point has one neighbour and uses that segment alone: with four points, point 0 uses 1
      // minus 0 and point 3 uses 3 minus 2.
      Vector3 tangent = line.points[std::min(i + 1, n - 1)] - line.points[i > 0 ? i - 1 : 0];
      // Perpendicular both to the line and to the ray from the camera, so the strip shows its full
      // width.
      Vector3 side = Vector3::Cross(tangent, p - view.position).normalized();
      // A unit vector has squared length 1, so less than 0.5 means there was no usable direction,
      // as when the line points straight at the camera or neighbouring points coincide.
      if (side.sqrMagnitude() < 0.5f) side = camUp;
      float t = total > 0 ? along / total : 0;
      // Widths 1 and 3 a quarter of the way along give a width of 1.5, so 0.75 to each side. When
      // all points coincide, t stays 0 and the start values apply.
      float half = Mathf::LerpUnclamped(line.startWidth, line.endWidth, t) * 0.5f;
      Color c = Color::Lerp(line.startColor, line.endColor, t);
      Vector3 a = p - side * half, b = p + side * half;
      dyn_.push_back({a.x, a.y, a.z, 0, 0, -1, t, 0, c.r, c.g, c.b, c.a});
      dyn_.push_back({b.x, b.y, b.z, 0, 0, -1, t, 1, c.r, c.g, c.b, c.a});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
      uint32_t k = i * 2;
      // Segment 1 starts at vertex 2 and uses the triangles 2, 3, 5 and 2, 5, 4; vertices 4 and 5
      // are shared with the next segment.
      dynIndices_.insert(dynIndices_.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
    DrawDynamic(line.material, settings, false);
  }
}

// Builds one square per particle from the camera's right and up axes, so they all face the view
// plane. Each batch becomes one draw, with its particles in the order given.
void GlRenderer::DrawBillboards(const CameraView& view, std::span<const BillboardBatch> billboards,
                                const RenderSettings& settings) {
  Vector3 camRight{view.view.at(0, 0), view.view.at(0, 1), view.view.at(0, 2)};
  Vector3 camUp{view.view.at(1, 0), view.view.at(1, 1), view.view.at(1, 2)};
  for (const BillboardBatch& batch : billboards) {
    if (batch.particles.empty()) continue;
    dyn_.clear();
    dynIndices_.clear();
    for (const Billboard& b : batch.particles) {
      Vector3 r = camRight * (b.size * 0.5f), u = camUp * (b.size * 0.5f);
      // Each particle adds four vertices, so the third one starts at 8 and uses the triangles 8,
      // 9, 10 and 8, 10, 11.
      uint32_t k = static_cast<uint32_t>(dyn_.size());
      // Bottom left, top left, top right, bottom right: the same order as the texture coordinates
      // below, which keeps the picture upright.
      const Vector3 corners[4] = {b.position - r - u, b.position - r + u, b.position + r + u, b.position + r - u};
      const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (int c = 0; c < 4; ++c)
        dyn_.push_back({corners[c].x, corners[c].y, corners[c].z, 0, 0, -1, uv[c][0], uv[c][1], b.color.r,
                        b.color.g, b.color.b, b.color.a});
      dynIndices_.insert(dynIndices_.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
    DrawDynamic(batch.material, settings, true);
  }
}

// Uploads and draws what the caller has put in dyn_ and dynIndices_, with the mesh program in use.
// The buffers are shared by lines and billboards and overwritten on each call.
void GlRenderer::DrawDynamic(const Material* material, const RenderSettings& settings, bool particles) {
  if (dynIndices_.empty()) return;
  glBindVertexArray(dynVao_);
  Upload(GL_ARRAY_BUFFER, dynVbo_, dynCapacity_, dyn_.data(), dyn_.size() * sizeof(DynVertex));
  Upload(GL_ELEMENT_ARRAY_BUFFER, dynIbo_, dynIndexCapacity_, dynIndices_.data(), dynIndices_.size() * 4);
  // Already in world space: the instance attributes are off, so their constant value (identity) applies.
  glVertexAttrib4f(4, 1, 0, 0, 0);
  glVertexAttrib4f(5, 0, 1, 0, 0);
  glVertexAttrib4f(6, 0, 0, 1, 0);
  glVertexAttrib4f(7, 0, 0, 0, 1);
  if (material) {
    UseMaterial(*material, settings);
    // Overrides the value UseMaterial has just set, so it must come after it. These strips and
    // squares carry only a fixed dummy normal, which would light them wrongly.
    glUniform1i(u_.lit, 0);
    // A particle material without a picture of its own draws soft round dots, not hard squares.
    if (particles && !material->mainTexturePtr()) glBindTexture(GL_TEXTURE_2D, dotTexture_);
  } else {
    // Without a material, each value UseMaterial would have sent is set by hand; otherwise those
    // of the previous draw would carry over.
    glUniform4f(u_.color, 1, 1, 1, 1);
    glUniform3f(u_.emission, 0, 0, 0);
    glUniform1i(u_.lit, 0);
    glUniform4f(u_.mainTexST, 1, 1, 0, 0);
    glUniform1f(u_.alphaCutoff, -1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, particles ? dotTexture_ : TextureFor(nullptr));
    // Lines without a material are solid, while particles need blending for the soft edge of the
    // dot.
    SetBlend(particles ? BlendMode::Alpha : BlendMode::Opaque);
    Color fog = settings.fogColor;
    glUniform4f(u_.fogColor, fog.r, fog.g, fog.b, 1.0f);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(dynIndices_.size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int64_t>(dynIndices_.size() / 3);
}

// Draws a 2D batch over a render texture, or over the window when target is null. It sets all the
// state it needs, so it can follow a 3D view directly, and an empty batch leaves the target
// untouched.
void GlRenderer::DrawBatch2D(const Batch2D& batch, RenderTexture* target) {
  if (!ready_ || batch.empty()) return;
  // The scene has to reach the window first, or the later stretch would cover this batch.
  if (target == nullptr) ResolveScene();
  int tw = 0, th = 0;
  BindTarget(target, tw, th);
  glViewport(0, 0, tw, th);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram_);
  // The batch was laid out for its own screen size; stretch it over the target.
  glUniform2f(uiScreen_, static_cast<float>(std::max(batch.screenWidth(), 1)),
              static_cast<float>(std::max(batch.screenHeight(), 1)));
  glUniform1i(uiTex_, 0);
  glBindVertexArray(uiVao_);
  Upload(GL_ARRAY_BUFFER, uiVbo_, uiVertexCapacity_, batch.vertices().data(),
         batch.vertices().size() * sizeof(Vertex2D));
  Upload(GL_ELEMENT_ARRAY_BUFFER, uiIbo_, uiIndexCapacity_, batch.indices().data(), batch.indices().size() * 4);
  // Clip rectangles are in batch pixels but the scissor box is in target pixels. A 1280-wide batch
  // on a 640-wide target halves them: x 101 starts at 50 and width 51 becomes 26. Rounding down
  // the start and up the size favours keeping edge pixels.
  float sx = static_cast<float>(tw) / std::max(batch.screenWidth(), 1);
  float sy = static_cast<float>(th) / std::max(batch.screenHeight(), 1);
  glActiveTexture(GL_TEXTURE0);
  for (const DrawCommand2D& cmd : batch.commands()) {
    // A negative width means no clipping. A width of 0 is a real clip that hides the whole
    // command.
    if (cmd.clip.width >= 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(Mathf::FloorToInt(cmd.clip.x * sx), Mathf::FloorToInt(cmd.clip.y * sy),
                Mathf::CeilToInt(cmd.clip.width * sx), Mathf::CeilToInt(cmd.clip.height * sy));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // Commands without a texture get the white one, so their vertex colours show unchanged.
    glBindTexture(GL_TEXTURE_2D, TextureFor(cmd.texture));
    // The start is a byte offset into the index buffer: index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * 4));
    ++stats_.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

bool GlRenderer::ReadPixels(Texture2D& out) {
  if (!ready_ || width_ <= 0 || height_ <= 0) return false;
  // Brings a reduced scene onto the window before it is read. Views drawn later in the same frame
  // then go straight to the window.
  ResolveScene();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Gives the pixel buffer its full size first, because GL writes straight into it.
  out.Resize(width_, height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL rows come bottom first, which is already the texture's order.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.mutablePixels().data());
  out.Apply();
  return glGetError() == GL_NO_ERROR;
}

}  // namespace sky
