// Paints the game's pictures (interface sprites, icons, avatar portraits) from layered shape descriptions, so
// the interface needs no drawn artwork in the source tree.
//
// pictures/pictures.json: {"<name>": {"size": [w, h], "border": [l, b, r, t], "layers": [ ... ]}}
//   Written to resources/<name>.png; a "border" also writes resources/<name>.sprite.json for sliced drawing.
// Layers, painted in order with soft (anti-aliased) edges; coordinates in pixels from the top-left:
//   {"shape": "circle", "center": [x, y], "radius": r}
//   {"shape": "ring", "center": [x, y], "radius": r, "width": w}
//   {"shape": "arc", "center": [x, y], "radius": r, "width": w, "from": deg, "to": deg}   (0 = right, 90 = down)
//   {"shape": "roundrect", "rect": [x, y, w, h], "radius": r}
//   {"shape": "polygon", "points": [[x, y], ...]}
//   {"shape": "line", "from": [x, y], "to": [x, y], "width": w}
//   {"shape": "text", "text": "2x", "font": "DejaVuSans-Bold.ttf", "size": px, "center": [x, y]}
//   each with "color" and optionally "color2" (a top-to-bottom gradient), "outline": width (draws only the edge)
//   and "glow": radius (a soft halo outside the shape).
#pragma once

#include <string>

#include "tools/contentbuilder/BuildContext.h"

namespace skybuild {

class PictureBuilder {
 public:
  PictureBuilder(BuildContext& ctx, fs::path fonts) : ctx_(ctx), fonts_(std::move(fonts)) {}
  void Build(const fs::path& folder);

 private:
  bool Paint(const std::string& name, const Json& desc, const std::string& where);

  BuildContext& ctx_;
  fs::path fonts_;
};

}  // namespace skybuild
