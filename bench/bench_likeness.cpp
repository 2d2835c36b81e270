// SPDX-License-Identifier: MIT
// How much mosaics of real photographs look like them: the correlation and
// the SSIM of each photo's mosaic at 160 cells across, as --likeness gives
// them, for the initial numbers, for --tone auto, and for --tone auto with
// --min-size 0 --max-size 24 --levels 24; then the same with each letter's
// ink fitted (--fit-ink), with weights 200-700 besides (--weights), and
// --preset photo; then their means.
//
//   bench_likeness [folder of photos]   (default: the shared test photos)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MosaicRequest.h"
#include "engine/MosaicPresets.h"

namespace {

struct Setting {
  const char* name;
  gq::MosaicSettings run;
};

std::vector<Setting> Settings() {
  gq::MosaicSettings initial;
  gq::MosaicSettings tone = initial;
  tone.Tone.Mode = gq::ToneMode::Auto;
  gq::MosaicSettings wide = tone;
  wide.Texts.MinSize = "0";
  wide.Texts.MaxSize = "24";
  wide.Texts.Levels = "24";
  gq::MosaicSettings fit = tone;
  fit.FitInk = true;
  gq::MosaicSettings weights = fit;
  weights.WeightLow = 200;
  weights.WeightHigh = 700;
  gq::MosaicSettings wide_weights = wide;
  wide_weights.FitInk = true;
  wide_weights.WeightLow = 200;
  wide_weights.WeightHigh = 700;
  const gq::MosaicSettings photo = gq::ApplyPreset(*gq::FindPreset("photo"), initial);
  return {{"initial", initial},          {"--tone auto", tone},
          {"auto 0/24/24", wide},        {"auto fit", fit},
          {"auto fit 200-700", weights}, {"0/24/24 fit 200-700", wide_weights},
          {"--preset photo", photo}};
}

std::vector<std::filesystem::path> Photos(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> photos;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".png") photos.push_back(entry.path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}

gq::LikenessFigures Measure(const std::filesystem::path& photo, const gq::MosaicSettings& run,
                            const std::filesystem::path& out) {
  gq::MosaicRequest request;
  request.PictureFile = photo.string();
  request.Width = 160;
  request.Run = run;
  request.Document.Path = out.string();
  request.Likeness = true;
  gq::PictureSource picture;
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  return *gq::RunRequest(request, {picture, feeds, random}).likeness;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : GQ_PHOTO_DIR;
  const std::vector<std::filesystem::path> photos = Photos(folder);
  if (photos.empty()) {
    std::printf("no photos in %s\n", folder.string().c_str());
    return 1;
  }
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench_likeness.htm";
  const std::vector<Setting> settings = Settings();
  std::printf("%-24s", "photo (160 cells across)");
  for (const Setting& s : settings) std::printf("  %-13s r / SSIM", s.name);
  std::printf("\n");
  // Of the shared photographs, the camera pictures have names in capitals;
  // coins, moon and the deep field are of another kind, and are averaged
  // apart as well.
  const auto camera = [](const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  };
  std::vector<double> sum_r(settings.size()), sum_ssim(settings.size());
  std::vector<double> camera_r(settings.size()), camera_ssim(settings.size());
  int cameras = 0;
  for (const auto& photo : photos) {
    std::printf("%-24s", photo.filename().string().c_str());
    cameras += camera(photo);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const gq::LikenessFigures f = Measure(photo, settings[i].run, out);
      sum_r[i] += f.correlation;
      sum_ssim[i] += f.ssim;
      if (camera(photo)) {
        camera_r[i] += f.correlation;
        camera_ssim[i] += f.ssim;
      }
      std::printf("  %13s %.3f / %.3f", "", f.correlation, f.ssim);
    }
    std::printf("\n");
  }
  std::printf("%-24s", "mean");
  for (std::size_t i = 0; i < settings.size(); ++i) {
    std::printf("  %13s %.3f / %.3f", "", sum_r[i] / photos.size(), sum_ssim[i] / photos.size());
  }
  std::printf("\n");
  if (cameras > 0) {
    std::printf("%-24s", "mean of the cameras'");
    for (std::size_t i = 0; i < settings.size(); ++i) {
      std::printf("  %13s %.3f / %.3f", "", camera_r[i] / cameras, camera_ssim[i] / cameras);
    }
    std::printf("\n");
  }
  std::filesystem::remove(out);
  return 0;
}
