// Shared, named resources (data assets, clips, meshes, materials...). Components hold them by shared_ptr;
// the resource cache keeps one instance per name for the life of the engine.
#pragma once

#include <string>

namespace sky {

class FieldVisitor;

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }

 private:
  std::string name_;
};

// A JSON data asset: its fields are declared once and read from the resource file.
class DataAsset : public Asset {
 public:
  virtual void Fields(FieldVisitor& v) {}
  // Called once its fields have been read from the file (deployment settings may adjust them here).
  virtual void OnLoaded() {}
};

}  // namespace sky
