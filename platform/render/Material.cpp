/*
 * Keeps a material's colours, floats and textures in small unsorted vectors that are searched by
 * shader property id. A setter overwrites the matching entry or appends one, and a getter falls
 * back to a default when there is none. Calls that take a property name turn it into an id through
 * Shader::PropertyToID first. Changes raise the version, which lets a reader notice them by
 * comparing numbers, and the blend mode and emission are worked out from the stored values on
 * request.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <atomic>

namespace sky {

namespace {
// Ids start at 1, and the atomic counter keeps them distinct even when materials are created on
// several threads.
uint64_t NextInstanceId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}
// The id is looked up on the first call and then kept, so nothing depends on the order in which
// globals are initialised.
int IdColor() {
  static const int id = Shader::PropertyToID(MaterialProps::Color);
  return id;
}
int IdMainTex() {
  static const int id = Shader::PropertyToID(MaterialProps::MainTex);
  return id;
}
}  // namespace

// A null shader becomes "Standard" here and is ignored by SetShader, because renderQueue() and
// blend() dereference shader_ without a check.
Material::Material(ShaderPtr shader) : shader_(shader ? std::move(shader) : Shader::Find("Standard")),
                                       instanceId_(NextInstanceId()) {}

// Textures are copied as pointers, so both materials show the same texture objects. The version
// starts again at 1, so a version number means something only together with its instanceId.
Material::Material(const Material& o)
    : Asset(),
      shader_(o.shader_),
      colors_(o.colors_),
      floats_(o.floats_),
      textures_(o.textures_),
      keywords_(o.keywords_),
      queue_(o.queue_),
      version_(1),
      instanceId_(NextInstanceId()) {
  set_name(o.name());
}

void Material::SetShader(ShaderPtr s) {
  // The properties stay as they are when the shader changes.
  if (!s) return;
  shader_ = std::move(s);
  ++version_;
}

void Material::SetColor(int id, Color c) {
  // Raised before the search because the loop returns early. Writing the value already stored
  // counts as a change too.
  ++version_;
  for (ColorProp& p : colors_)
    if (p.id == id) {
      p.value = c;
      return;
    }
  colors_.push_back({id, c});
}

Color Material::GetColor(int id) const {
  for (const ColorProp& p : colors_)
    if (p.id == id) return p.value;
  // An unset main colour reads white so it does not tint; any other unset colour is black.
  return id == IdColor() ? Color::white() : Color::black();
}

bool Material::HasColor(int id) const {
  return std::any_of(colors_.begin(), colors_.end(), [id](const ColorProp& p) { return p.id == id; });
}

void Material::SetFloat(int id, float v) {
  ++version_;
  for (FloatProp& p : floats_)
    if (p.id == id) {
      p.value = v;
      return;
    }
  floats_.push_back({id, v});
}

float Material::GetFloat(int id) const {
  for (const FloatProp& p : floats_)
    if (p.id == id) return p.value;
  // Zero also stands for "not set"; a caller that must tell them apart asks HasFloat first, as
  // emission() does.
  return 0.0f;
}

bool Material::HasFloat(int id) const {
  return std::any_of(floats_.begin(), floats_.end(), [id](const FloatProp& p) { return p.id == id; });
}

Material::TexProp* Material::FindTex(int id) {
  for (TexProp& p : textures_)
    if (p.id == id) return &p;
  return nullptr;
}

const Material::TexProp* Material::FindTex(int id) const {
  for (const TexProp& p : textures_)
    if (p.id == id) return &p;
  return nullptr;
}

// Finds or creates the entry for a write, which is why it raises the version even before the
// caller assigns anything. Use the reference at once: a later call may grow the vector and leave
// it dangling.
Material::TexProp& Material::Tex(int id) {
  ++version_;
  if (TexProp* p = FindTex(id)) return *p;
  // A new entry has no texture, scale (1, 1) and offset (0, 0), so scale and offset can be set
  // before the texture.
  textures_.push_back({id, nullptr});
  return textures_.back();
}

void Material::SetTexture(int id, TexturePtr t) { Tex(id).texture = std::move(t); }

TexturePtr Material::GetTexture(int id) const {
  const TexProp* p = FindTex(id);
  return p ? p->texture : nullptr;
}

void Material::SetTextureScale(std::string_view prop, Vector2 s) { Tex(Shader::PropertyToID(prop)).scale = s; }
void Material::SetTextureOffset(std::string_view prop, Vector2 o) { Tex(Shader::PropertyToID(prop)).offset = o; }

Vector2 Material::GetTextureScale(std::string_view prop) const {
  const TexProp* p = FindTex(Shader::PropertyToID(prop));
  return p ? p->scale : Vector2::one();
}

Vector2 Material::GetTextureOffset(std::string_view prop) const {
  const TexProp* p = FindTex(Shader::PropertyToID(prop));
  return p ? p->offset : Vector2::zero();
}

// Tells whether this material holds a value for the property, not whether its shader declares one.
// A texture entry counts even while its texture is null.
bool Material::HasProperty(std::string_view prop) const {
  int id = Shader::PropertyToID(prop);
  return HasColor(id) || HasFloat(id) || FindTex(id) != nullptr;
}

Color Material::color() const { return GetColor(IdColor()); }
void Material::SetColor(Color c) { SetColor(IdColor(), c); }
TexturePtr Material::mainTexture() const { return GetTexture(IdMainTex()); }
// The pointer is borrowed: it is good only as long as something still holds the texture.
const Texture* Material::mainTexturePtr() const {
  const TexProp* t = FindTex(IdMainTex());
  return t ? t->texture.get() : nullptr;
}
void Material::SetMainTexture(TexturePtr t) { SetTexture(IdMainTex(), std::move(t)); }
Vector2 Material::mainTextureScale() const { return GetTextureScale(MaterialProps::MainTex); }
void Material::SetMainTextureScale(Vector2 s) { SetTextureScale(MaterialProps::MainTex, s); }
Vector2 Material::mainTextureOffset() const { return GetTextureOffset(MaterialProps::MainTex); }
void Material::SetMainTextureOffset(Vector2 o) { SetTextureOffset(MaterialProps::MainTex, o); }

void Material::EnableKeyword(std::string_view keyword) {
  // Keeps the list free of duplicates, so DisableKeyword needs to erase just one entry, and leaves
  // the version alone when nothing changes.
  if (IsKeywordEnabled(keyword)) return;
  keywords_.emplace_back(keyword);
  ++version_;
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  ++version_;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

bool Material::isTransparent() const {
  return renderQueue() >= RenderQueue::FirstTransparent || IsKeywordEnabled("_ALPHABLEND_ON") ||
         IsKeywordEnabled("_ALPHAPREMULTIPLY_ON");
}

BlendMode Material::blend() const {
  if (!isTransparent()) return BlendMode::Opaque;
  // The shader's additive mode counts only for a material that is already transparent; with an
  // opaque queue and no alpha keyword, the line above has returned Opaque.
  return shader_->blend() == BlendMode::Additive ? BlendMode::Additive : BlendMode::Alpha;
}

Color Material::emission() const {
  static const int idEmission = Shader::PropertyToID(MaterialProps::EmissionColor);
  static const int idIntensity = Shader::PropertyToID(MaterialProps::EmissionIntensity);
  static const int idStandard = Shader::PropertyToID(MaterialProps::StandardEmissionColor);
  Color e = Color::black();
  // A stored "EmissionColor" wins even when it is black; the keyword is looked at only without
  // one.
  if (HasColor(idEmission))
    e = GetColor(idEmission);
  else if (IsKeywordEnabled(MaterialProps::EmissionKeyword))
    e = GetColor(idStandard);
  static const int idMask = Shader::PropertyToID(MaterialProps::EmissionMask);
  // Both factors apply to whichever colour was chosen, and nothing is clamped. Colour (1, 0.5, 0)
  // with intensity 2 and mask 0.25 gives a factor of 0.5 and the result (0.5, 0.25, 0).
  float intensity = HasFloat(idIntensity) ? GetFloat(idIntensity) : 1.0f;
  if (HasFloat(idMask)) intensity *= GetFloat(idMask);
  return {e.r * intensity, e.g * intensity, e.b * intensity, 1.0f};
}

}  // namespace sky
