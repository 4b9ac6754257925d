// The backend's copy of a CPU-side resource (GL buffers, a GL texture). The resource owns it, so the GPU copy
// goes away with the mesh or texture; the version number tells the backend when to upload again.
#pragma once

#include <cstdint>
#include <memory>

namespace sky {

class GpuResource {
 public:
  virtual ~GpuResource() = default;
  uint64_t uploadedVersion = 0;
};

// Mixed into meshes and textures: a change bumps the version, the backend compares and re-uploads.
class GpuBacked {
 public:
  uint64_t version() const { return version_; }
  GpuResource* gpu() const { return gpu_.get(); }
  void SetGpu(std::unique_ptr<GpuResource> g) const { gpu_ = std::move(g); }

 protected:
  GpuBacked() = default;
  GpuBacked(const GpuBacked& o) : version_(o.version_) {}
  GpuBacked& operator=(const GpuBacked& o) {
    version_ = o.version_ + 1;
    gpu_.reset();
    return *this;
  }
  void Touch() { ++version_; }

 private:
  uint64_t version_ = 1;
  mutable std::unique_ptr<GpuResource> gpu_;
};

}  // namespace sky
