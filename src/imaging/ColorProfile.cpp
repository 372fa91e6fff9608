#include "imaging/ColorProfile.h"

#include <lcms2.h>

#include <cstdlib>
#include <string>

namespace zelvora {
namespace {

// Damaged profiles are common enough; they are reported through the result.
void Silent(cmsContext, cmsUInt32Number, const char*) {}

cmsContext QuietContext() {
  static const cmsContext context = [] {
    cmsContext created = cmsCreateContext(nullptr, nullptr);
    if (created != nullptr) cmsSetLogErrorHandlerTHR(created, Silent);
    return created;
  }();
  return context;
}

// True when the transform leaves every colour of a coarse grid within one
// step: the profile is sRGB under another name, and converting would only
// add rounding.
bool NearlyIdentity(cmsHTRANSFORM transform) {
  constexpr int kSteps = 6;
  std::uint8_t samples[kSteps * kSteps * kSteps * 3];
  std::uint8_t* p = samples;
  for (int b = 0; b < kSteps; ++b)
    for (int g = 0; g < kSteps; ++g)
      for (int r = 0; r < kSteps; ++r) {
        *p++ = static_cast<std::uint8_t>(b * 51);
        *p++ = static_cast<std::uint8_t>(g * 51);
        *p++ = static_cast<std::uint8_t>(r * 51);
      }
  std::uint8_t out[sizeof samples];
  cmsDoTransform(transform, samples, out, kSteps * kSteps * kSteps);
  for (std::size_t i = 0; i < sizeof samples; ++i)
    if (std::abs(int{samples[i]} - int{out[i]}) > 1) return false;
  return true;
}

// The transform of the last profile seen on this thread: a folder of one
// camera's photos carries the same profile in every file.
struct TCachedTransform {
  std::string Profile;
  cmsHTRANSFORM Transform = nullptr;  // nullptr: nothing to do for it
  ~TCachedTransform() { Reset(); }
  void Reset() {
    if (Transform != nullptr) cmsDeleteTransform(Transform);
    Transform = nullptr;
  }
};

cmsHTRANSFORM MakeTransform(std::string_view iccProfile) {
  const cmsContext context = QuietContext();
  if (context == nullptr) return nullptr;
  cmsHPROFILE source = cmsOpenProfileFromMemTHR(
      context, iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size()));
  if (source == nullptr) return nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(source) == cmsSigRgbData) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    if (srgb != nullptr) {
      transform = cmsCreateTransformTHR(context, source, TYPE_BGR_8, srgb, TYPE_BGR_8,
                                        INTENT_RELATIVE_COLORIMETRIC, 0);
      cmsCloseProfile(srgb);
    }
  }
  cmsCloseProfile(source);
  if (transform != nullptr && NearlyIdentity(transform)) {
    cmsDeleteTransform(transform);
    transform = nullptr;
  }
  return transform;
}

}  // namespace

std::string ProfileOfPrimaries(const TRgbPrimaries& p) {
  const cmsContext context = QuietContext();
  if (context == nullptr) return {};
  const cmsCIExyY white = {p.WhiteX, p.WhiteY, 1};
  const cmsCIExyYTRIPLE primaries = {
      {p.RedX, p.RedY, 1}, {p.GreenX, p.GreenY, 1}, {p.BlueX, p.BlueY, 1}};
  // IEC 61966-2-1: the sRGB curve as a type 4 parametric curve.
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(context, 4, srgbCurve);
  if (curve == nullptr) return {};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfileTHR(context, &white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (profile == nullptr) return {};
  std::string bytes;
  cmsUInt32Number size = 0;
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  return bytes;
}

namespace {

// nullptr: nothing to do for the profile. May throw on no memory.
cmsHTRANSFORM TransformFor(std::string_view iccProfile) {
  thread_local TCachedTransform cached;
  if (cached.Profile != iccProfile) {
    cached.Reset();
    cached.Profile.clear();
    cached.Transform = MakeTransform(iccProfile);
    cached.Profile = iccProfile;
  }
  return cached.Transform;
}

// A profile that is not RGB (grey, CMYK) or cannot be read also makes no
// transform, but then the colours are not known to be sRGB.
bool RgbProfile(std::string_view iccProfile) {
  const cmsContext context = QuietContext();
  if (context == nullptr) return false;
  cmsHPROFILE profile = cmsOpenProfileFromMemTHR(
      context, iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size()));
  if (profile == nullptr) return false;
  const bool rgb = cmsGetColorSpace(profile) == cmsSigRgbData;
  cmsCloseProfile(profile);
  return rgb;
}

}  // namespace

bool ProfileKeepsColours(std::string_view iccProfile) {
  if (iccProfile.empty()) return true;
  if (iccProfile.size() > 0xFFFFFFFFu) return false;
  try {
    return TransformFor(iccProfile) == nullptr && RgbProfile(iccProfile);
  } catch (...) {
    return false;
  }
}

bool ConvertToSrgb(Bitmap& picture, std::string_view iccProfile) {
  if (iccProfile.empty() || picture.Empty() || iccProfile.size() > 0xFFFFFFFFu) return false;
  try {
    const cmsHTRANSFORM transform = TransformFor(iccProfile);
    if (transform == nullptr) return false;
    for (int y = 0; y < picture.Height(); ++y)
      cmsDoTransform(transform, picture.Row(y), picture.Row(y),
                     static_cast<cmsUInt32Number>(picture.Width()));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zelvora
