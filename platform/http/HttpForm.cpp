/*
 * Collects form parts and encodes them as a request body, either URL-encoded pairs or multipart
 * sections. Encode and ContentType both ask multipart() which form applies and share one boundary,
 * which Boundary picks on first use and keeps. Adding a part discards it, so take both results
 * after the last part is in.
 */
#include "platform/http/HttpForm.h"

#include <random>

#include <fmt/format.h>

namespace sky {

namespace {
// Quotes a name or file name for a Content-Disposition parameter. Line breaks would end the part header, so
// they are escaped as the HTML form encoding does.
std::string QuoteParameter(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "%22"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out.push_back(c);
    }
  }
  return out;
}
}  // namespace

void HttpForm::AddField(std::string name, std::string value) {
  parts_.push_back({std::move(name), std::move(value), {}, {}, false});
  // The new value might contain the boundary chosen earlier, so the next use must pick and check
  // one again.
  boundary_.clear();
}

void HttpForm::AddFile(std::string name, std::string bytes, std::string fileName, std::string contentType) {
  parts_.push_back({std::move(name), std::move(bytes), std::move(fileName), std::move(contentType), true});
  hasFiles_ = true;
  boundary_.clear();
}

std::string HttpForm::UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes above 127 are valid for std::isalnum and print as two digits: UTF-8 "é"
  // becomes "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      // A real '+' falls to the branch below and becomes "%2B", so the two stay distinct.
      out.push_back('+');
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

const std::string& HttpForm::Boundary() const {
  if (!boundary_.empty()) return boundary_;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937 random(device());
  // The range is inclusive and sizeof counts the closing null: 63 - 2 = 61, the last of 62
  // characters.
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
  // The boundary must not occur inside any part; pick again in the (unlikely) case that it does.
  for (;;) {
    boundary_ = "----SkyvaneForm";
    for (int i = 0; i < 24; ++i) boundary_.push_back(kAlphabet[pick(random)]);
    bool clash = false;
    for (const Part& p : parts_) clash = clash || p.value.find(boundary_) != std::string::npos;
    if (!clash) return boundary_;
  }
}

std::string HttpForm::ContentType() const {
  if (!multipart()) return "application/x-www-form-urlencoded";
  return "multipart/form-data; boundary=" + Boundary();
}

std::string HttpForm::Encode() const {
  std::string out;
  if (!multipart()) {
    for (const Part& p : parts_) {
      // Even an empty pair leaves "=" in `out`, so each later pair gets its separator:
      // "a=1&b=x+y".
      if (!out.empty()) out.push_back('&');
      out += UrlEncode(p.name);
      out.push_back('=');
      out += UrlEncode(p.value);
    }
    return out;
  }
  const std::string& boundary = Boundary();
  for (const Part& p : parts_) {
    out += "--" + boundary + "\r\n";
    out += "Content-Disposition: form-data; name=\"" + QuoteParameter(p.name) + "\"";
    if (p.file) {
      out += "; filename=\"" + QuoteParameter(p.fileName) + "\"\r\n";
      out += "Content-Type: " + QuoteParameter(p.contentType) + "\r\n";
    } else {
      out += "\r\n";
    }
    // A blank line ends the part's headers. The line break after the value belongs to the next
    // boundary line, not to the value.
    out += "\r\n";
    out += p.value;
    out += "\r\n";
  }
  // The two trailing dashes mark the end of the whole body; a form parser would otherwise expect
  // another part.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace sky
