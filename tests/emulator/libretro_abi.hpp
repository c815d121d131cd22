// The part of the libretro API (version 1) that a frontend showing one game needs: the
// functions a core exports, the callbacks it is given, and the environment commands it asks.
// Declared here from the published API, since Debian ships the cores without the header.
#ifndef SNES_COLOR_TESTS_EMULATOR_LIBRETRO_ABI_HPP
#define SNES_COLOR_TESTS_EMULATOR_LIBRETRO_ABI_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::testing::libretro {

inline constexpr unsigned api_version = 1;

// Environment commands. A core may ask others; a frontend answers false to what it does not know.
enum EnvironmentCommand : unsigned {
  get_overscan = 2,
  get_can_dupe = 3,
  get_system_directory = 9,
  set_pixel_format = 10,
  get_variable = 15,
  set_variables = 16,
  get_variable_update = 17,
  get_log_interface = 27,
  get_core_assets_directory = 30,
  get_save_directory = 31,
};
// Commands the core may flag as experimental (bit 16) mean the same without the flag.
inline constexpr unsigned experimental_flag = 0x10000;

// The pixel formats of SET_PIXEL_FORMAT; a core that never asks sends 0RGB1555.
enum PixelFormat : int {
  pixel_0rgb1555 = 0,
  pixel_xrgb8888 = 1,
  pixel_rgb565 = 2,
};

struct SystemInfo {
  const char *library_name;
  const char *library_version;
  const char *valid_extensions;
  bool need_fullpath;
  bool block_extract;
};

struct GameGeometry {
  unsigned base_width;
  unsigned base_height;
  unsigned max_width;
  unsigned max_height;
  float aspect_ratio;
};

struct SystemTiming {
  double fps;
  double sample_rate;
};

struct SystemAvInfo {
  GameGeometry geometry;
  SystemTiming timing;
};

struct GameInfo {
  const char *path;
  const void *data;
  std::size_t size;
  const char *meta;
};

struct Variable {
  const char *key;
  const char *value;
};

enum LogLevel : int { log_debug = 0, log_info, log_warn, log_error };
// NOLINTNEXTLINE(cert-dcl50-cpp): the core calls it as a printf-style C function.
using LogPrintf = void (*)(LogLevel level, const char *format, ...);
struct LogCallback {
  LogPrintf log;
};

using EnvironmentFunction = bool (*)(unsigned command, void *data);
using VideoRefreshFunction = void (*)(const void *data, unsigned width, unsigned height,
                                      std::size_t pitch);
using AudioSampleFunction = void (*)(std::int16_t left, std::int16_t right);
using AudioSampleBatchFunction = std::size_t (*)(const std::int16_t *data, std::size_t frames);
using InputPollFunction = void (*)();
using InputStateFunction = std::int16_t (*)(unsigned port, unsigned device, unsigned index,
                                            unsigned id);

} // namespace snes_color::testing::libretro

#endif // SNES_COLOR_TESTS_EMULATOR_LIBRETRO_ABI_HPP
