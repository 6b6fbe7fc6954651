// The settings file: six lines (star file, magnitude index, accuracy index,
// results file, write mode, sound), and a seventh when the planets are
// asked for, code page 866, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "predict/events.h"

namespace app {

struct TSettings {
  std::string StarFileName = "tarvin.dat";  // up to 128 characters
  std::uint16_t MagIndex = 2;
  std::uint16_t AccuracyIndex = predict::AccuracyIndex(predict::Method::Normal);
  std::string ResultsFileName = "tarvin.res";  // up to 79 characters
  std::uint16_t ResultsWriteMode = 1;
  bool SoundOn = true;
  // The stars dialog's «и планеты»: the reference method lists the planets
  // too. A seventh line, written only when on.
  bool Planets = false;
};

// The ranges of the numeric values. A magnitude, method or write mode
// outside its range would make a wrong run or a wrong save and is a read
// error of the file. The sound line is read as a byte, 0 to 255: any value
// there but 0 switches the sound on (and the next save writes 1); only a
// value no byte holds is a read error.
inline constexpr unsigned kMaxMagIndex = 3;  // 5 to 8 mag
inline constexpr unsigned kMaxAccuracyIndex = predict::kMethodCount - 1;
inline constexpr unsigned kMaxResultsWriteMode = 2;  // do not save, append, overwrite
inline constexpr unsigned kMaxSoundValue = 255;

inline constexpr std::size_t kStarFileNameLength = 128;
inline constexpr std::size_t kResultsFileNameLength = 79;

struct SettingsReadResult {
  TSettings Values;
  // A word that is not a number, or a number outside its value's range, was met:
  // the caller shows the error box; Values then hold the defaults with the
  // sound off.
  bool ReadError = false;
};

// Reads the file's bytes by the rules of the file: a text value is the rest
// of its line cut to the field's length; a numeric value is the next word,
// blank lines passed over; at the end of the file numbers read as 0 and texts
// as empty. The results file keeps only its name and extension.
SettingsReadResult ParseSettings(std::string_view bytes);

// The six lines (and the seventh when the planets are on) as they are
// written, code page 866 with CR LF.
std::string FormatSettings(const TSettings& s);

// The name and extension of a path, its folders dropped.
std::string DropDirectory(const std::string& path);

}  // namespace app
