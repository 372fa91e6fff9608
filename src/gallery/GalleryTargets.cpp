/*
 * Turns the option set's thumbnail and image URL paths into native folders below the output
 * folder, and decides where a run puts its files. SubfolderOf maps a URL path to a folder.
 * StaysInside refuses absolute, drive-letter and ".." paths, and URLPathLeavingGallery uses it to
 * name the first option that leaves the gallery. Image_URLPath counts only when images are not
 * kept in place.
 */
#include "gallery/GalleryTargets.h"

#include "gallery/GallerySet.h"
#include "util/PathUtils.h"
#include "video/VideoCopy.h"

namespace zelvora {

namespace {

// The folder of a URL path below the output folder, as the run makes it.
std::string SubfolderOf(const std::string& outputFolder, const std::string& urlPath) {
  std::string sub = urlPath;
  for (char& c : sub)
    if (c == '/') c = PathSeparator();
  // Example on Windows: "pics/" becomes "pics\" then "pics", so output "C:\out" gives
  // "C:\out\pics\". An empty path gives the output folder itself.
  sub = ExcludeTrailingDelimiters(sub);
  const std::string base = IncludeTrailingBackslash(outputFolder);
  return sub.empty() ? base : IncludeTrailingBackslash(base + sub);
}

// URL paths and names come from option files and rename masks; a gallery
// must never write outside its own folder.
bool StaysInside(const std::string& relative) {
  if (relative.empty()) return true;
  if (IsPathDelimiter(relative.front())) return false;
  if (kNativePathStyle == PathStyle::Windows && relative.size() > 1 && relative[1] == ':')
    return false;
  std::size_t start = 0;
  // Using "<=" also checks the segment after the last delimiter. For "a/..", that last segment
  // ".." refuses the path.
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !IsPathDelimiter(relative[end])) ++end;
    // Only a whole ".." segment refuses; "..a" or "b.." pass.
    if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string URLPathLeavingGallery(const TGallerySet& options) {
  const auto stays = [](const std::string& urlPath) {
    std::string sub = urlPath;
    for (char& c : sub)
      if (c == '/') c = PathSeparator();
    return StaysInside(ExcludeTrailingDelimiters(sub));
  };
  if (!stays(options.Thumb_URLPath)) return "Thumb_URLPath";
  if (!options.KeepLocationOfImages && !stays(options.Image_URLPath)) return "Image_URLPath";
  return {};
}

TNameTargets NameTargetsFor(const TGallerySet& options, bool copyImages, bool convertToJPEG) {
  TNameTargets targets;
  // With no output folder the targets keep their defaults.
  if (options.OutputFolder.empty()) return targets;
  targets.ThumbFolder = SubfolderOf(options.OutputFolder, options.Thumb_URLPath);
  if (!options.KeepLocationOfImages && copyImages) {
    targets.ImageFolder = SubfolderOf(options.OutputFolder, options.Image_URLPath);
    targets.ConvertWebIncompatible = convertToJPEG;
    targets.MayReduce = options.Image_LimitWebPageImageSize && options.Image_ResizeSrcImages;
    // Video_Convert is captured by value, so the lambda does not need options to live on. A video
    // that fails to probe gives an empty extension.
    targets.VideoExtension = [convert = options.Video_Convert](const std::string& path) {
      const TVideoInfo info = ProbeVideoFile(path);
      return info.Ok() ? std::string(PlanVideoCopy(info, convert).Extension) : std::string();
    };
  }
  return targets;
}

}  // namespace zelvora
