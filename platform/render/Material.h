// A material: a shader plus named colour, float and texture properties (with per-texture scale and offset)
// and shader keywords. Renderers share one material until a caller asks for its own copy (Renderer::material).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace sky {

// Property names the backend reads; content and game code use the same strings.
namespace MaterialProps {
inline constexpr std::string_view Color = "_Color";
inline constexpr std::string_view MainTex = "_MainTex";
inline constexpr std::string_view EmissionColor = "EmissionColor";
inline constexpr std::string_view EmissionIntensity = "_EmissionIntencity";
// How much of a material glows, 0..1 (1 when unset): a shader that tints every material of a model with one
// emission colour (the avatars') keeps the unlit parts dark through it.
inline constexpr std::string_view EmissionMask = "_EmissionMask";
// The standard shader's own emission colour, used while the "_EMISSION" keyword is on.
inline constexpr std::string_view StandardEmissionColor = "_EmissionColor";
inline constexpr std::string_view EmissionKeyword = "_EMISSION";
}  // namespace MaterialProps

class Material : public Asset {
 public:
  explicit Material(ShaderPtr shader = nullptr);
  // A copy has a new identity (so it batches apart) and the same property values.
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  const ShaderPtr& shader() const { return shader_; }
  void SetShader(ShaderPtr s);

  void SetColor(std::string_view prop, Color c) { SetColor(Shader::PropertyToID(prop), c); }
  void SetColor(int id, Color c);
  Color GetColor(std::string_view prop) const { return GetColor(Shader::PropertyToID(prop)); }
  Color GetColor(int id) const;
  bool HasColor(int id) const;

  void SetFloat(std::string_view prop, float v) { SetFloat(Shader::PropertyToID(prop), v); }
  void SetFloat(int id, float v);
  float GetFloat(std::string_view prop) const { return GetFloat(Shader::PropertyToID(prop)); }
  float GetFloat(int id) const;
  bool HasFloat(int id) const;
  void SetInt(std::string_view prop, int v) { SetFloat(prop, static_cast<float>(v)); }
  int GetInt(std::string_view prop) const { return static_cast<int>(GetFloat(prop)); }

  void SetTexture(std::string_view prop, TexturePtr t) { SetTexture(Shader::PropertyToID(prop), std::move(t)); }
  void SetTexture(int id, TexturePtr t);
  TexturePtr GetTexture(std::string_view prop) const { return GetTexture(Shader::PropertyToID(prop)); }
  TexturePtr GetTexture(int id) const;
  void SetTextureScale(std::string_view prop, Vector2 s);
  void SetTextureOffset(std::string_view prop, Vector2 o);
  Vector2 GetTextureScale(std::string_view prop) const;
  Vector2 GetTextureOffset(std::string_view prop) const;

  bool HasProperty(std::string_view prop) const;

  // The usual shorthands for "_Color" and "_MainTex".
  Color color() const;
  void SetColor(Color c);
  TexturePtr mainTexture() const;
  // The same without taking a share of it (null when unset).
  const Texture* mainTexturePtr() const;
  void SetMainTexture(TexturePtr t);
  Vector2 mainTextureScale() const;
  void SetMainTextureScale(Vector2 s);
  Vector2 mainTextureOffset() const;
  void SetMainTextureOffset(Vector2 o);

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }

  // The shader's queue unless set here; -1 goes back to the shader's.
  int renderQueue() const { return queue_ >= 0 ? queue_ : shader_->renderQueue(); }
  void SetRenderQueue(int q) { queue_ = q; ++version_; }
  bool isTransparent() const;
  BlendMode blend() const;

  // The emission the backend adds: "EmissionColor" times "_EmissionIntencity" and "_EmissionMask" (each 1
  // when unset); the standard "_EmissionColor" counts while the "_EMISSION" keyword is on.
  Color emission() const;

  // Changes with every property write; identity never changes for the life of the material.
  uint64_t version() const { return version_; }
  uint64_t instanceId() const { return instanceId_; }

 private:
  struct ColorProp {
    int id;
    Color value;
  };
  struct FloatProp {
    int id;
    float value;
  };
  struct TexProp {
    int id;
    TexturePtr texture;
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
  };
  TexProp* FindTex(int id);
  const TexProp* FindTex(int id) const;
  TexProp& Tex(int id);

  ShaderPtr shader_;
  std::vector<ColorProp> colors_;
  std::vector<FloatProp> floats_;
  std::vector<TexProp> textures_;
  std::vector<std::string> keywords_;
  int queue_ = -1;
  uint64_t version_ = 1;
  uint64_t instanceId_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace sky
