/*
 * Writes a video's markup: the MIME type from the file's extension, the poster's path under the
 * thumbnail folder, and an HTML5 player element. For pages without a player, it writes a poster
 * picture linked to the video. Addresses are HTML-escaped into attributes.
 */
#include "html/VideoMarkup.h"

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

std::string_view VideoMimeType(std::string_view fileName) {
  // The extension is lowered, so ".MOV" matches. Any other kind gives empty, and then no type
  // attribute is written.
  const std::string extension = LowerCase(ExtensionOf(fileName));
  if (extension == ".mp4" || extension == ".m4v" || extension == ".mov") return "video/mp4";
  if (extension == ".webm") return "video/webm";
  if (extension == ".ogv") return "video/ogg";
  return {};
}

std::string VideoPosterURL(const TImageGalleryItem& entry, const TGallerySet& options) {
  return options.Thumb_URLPath + kPosterFolderName + "/" + entry.ThumbName;
}

std::string MakeVideoElement(std::string_view videoURL, std::string_view posterURL, int width,
                             int height, std::string_view style) {
  std::string html = "<video controls playsinline preload=\"metadata\"";
  if (!posterURL.empty()) html += " poster=\"" + HTMLEscape(posterURL) + "\"";
  if (width > 0 && height > 0)
    html += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  if (!style.empty()) html += " style=\"" + HTMLEscape(style) + "\"";
  html += "><source src=\"" + HTMLEscape(videoURL) + "\"";
  // The type is taken from the decoded address, so "My%20Clip.MP4" still gives video/mp4.
  if (const std::string_view type = VideoMimeType(URLDecode(videoURL)); !type.empty())
    html.append(" type=\"").append(type).append("\"");
  html += "></video>";
  return html;
}

std::string MakePosterLink(std::string_view videoURL, std::string_view posterImgTag) {
  return "<a href=\"" + HTMLEscape(videoURL) + "\">" + std::string(posterImgTag) + "</a>";
}

}  // namespace zelvora
