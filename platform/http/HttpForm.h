// An HTML form body: plain fields encode as application/x-www-form-urlencoded; once a file part is added
// (or multipart is asked for) the whole form encodes as multipart/form-data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sky {

class HttpForm {
 public:
  void AddField(std::string name, std::string value);
  void AddFile(std::string name, std::string bytes, std::string fileName,
               std::string contentType = "application/octet-stream");
  void SetMultipart(bool on) { forceMultipart_ = on; }

  bool multipart() const { return forceMultipart_ || hasFiles_; }
  // The Content-Type header value, including the boundary for multipart forms.
  std::string ContentType() const;
  std::string Encode() const;

  // Form-style escaping: unreserved characters stay, space becomes '+', everything else %XX.
  static std::string UrlEncode(std::string_view text);

 private:
  struct Part {
    std::string name;
    std::string value;
    std::string fileName;
    std::string contentType;
    bool file = false;
  };
  const std::string& Boundary() const;

  std::vector<Part> parts_;
  bool hasFiles_ = false;
  bool forceMultipart_ = false;
  mutable std::string boundary_;
};

}  // namespace sky
