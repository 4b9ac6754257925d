// Overrides the sizes a rectangle reports to layouts (values below 0 are unset), or takes it out of its
// parent's layout altogether.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/LayoutInterfaces.h"

namespace sky {

// The getters return the stored numbers untouched. A negative size makes
// LayoutUtility::GetLayoutProperty pass over this element for that one property, while 0 counts as
// a real opinion.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  // Read by a parent LayoutGroup while it collects its children, so a change takes effect at its
  // next horizontal calculation.
  bool ignoreLayout() const override { return ignoreLayout_; }
  void set_ignoreLayout(bool v) { ignoreLayout_ = v; }
  float minWidth() const override { return minWidth_; }
  void set_minWidth(float v) { minWidth_ = v; }
  float minHeight() const override { return minHeight_; }
  void set_minHeight(float v) { minHeight_ = v; }
  float preferredWidth() const override { return preferredWidth_; }
  void set_preferredWidth(float v) { preferredWidth_ = v; }
  float preferredHeight() const override { return preferredHeight_; }
  void set_preferredHeight(float v) { preferredHeight_ = v; }
  float flexibleWidth() const override { return flexibleWidth_; }
  void set_flexibleWidth(float v) { flexibleWidth_ = v; }
  float flexibleHeight() const override { return flexibleHeight_; }
  void set_flexibleHeight(float v) { flexibleHeight_ = v; }
  int layoutPriority() const override { return layoutPriority_; }
  void set_layoutPriority(int v) { layoutPriority_ = v; }

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  LayoutElement() = default;

 private:
  bool ignoreLayout_ = false;
  // All sizes start out unset, so a newly added element changes nothing until a value is given.
  float minWidth_ = -1, minHeight_ = -1;
  float preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  // One above the interface's default of 0, so a size set here replaces that of an Image or layout
  // group on the same object, even when theirs is larger.
  int layoutPriority_ = 1;
};

}  // namespace sky
