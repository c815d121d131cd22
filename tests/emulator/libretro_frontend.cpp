/*
 * Loads a libretro core as a shared library, runs a game in it and collects what it sends into a
 * CoreRun. run_core drives the sequence: open the library, look up its entry points, check them
 * and the API version, hand over the callbacks, then init, load, run, unload and deinit. The core
 * answers by calling back into keep_frame, keep_log and answer_environment, which find their
 * CoreRun through the one global session, so only one run can be in progress at a time. Sound is
 * discarded and every button reads as released.
 */
#include "libretro_frontend.hpp"

#include "libretro_abi.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include <dlfcn.h>

namespace snes_color::testing {

namespace {

namespace api = libretro;

// The callbacks are plain C functions with no user data: the run in progress is reached
// through this, set only while a core runs.
struct Session {
  // Not owned: it points at the CoreRun local to run_core, which outlives the session.
  CoreRun *run = nullptr;
  // The core receives this string's own buffer as its directory, so the text must stay unchanged
  // while the core runs.
  std::string directory;
  // Filled by set_variables and read by get_variable. The core is given pointers into the stored
  // values, which stay valid as other keys are added because map nodes do not move.
  std::map<std::string, std::string> defaults;
};
Session *session = nullptr; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// A variable's values come as "Description; first|second|...": the first is its default.
std::string default_value(const char *values) {
  std::string_view text = values != nullptr ? values : "";
  // For "Region; auto|ntsc" the separator is at 6, so the text from 8 on is "auto|ntsc" and the
  // result "auto". Without a separator the result is empty; without a bar it is everything after
  // the separator.
  const auto start = text.find("; ");
  text = start == std::string_view::npos ? std::string_view{} : text.substr(start + 2);
  return std::string(text.substr(0, text.find('|')));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order the core calls it with.
void keep_frame(const void *data, unsigned width, unsigned height, std::size_t pitch) {
  CoreRun &run = *session->run;
  // Counted before the null check, so a repeated frame counts as sent although last_frame keeps
  // the earlier picture.
  ++run.frames_sent;
  if (data == nullptr) {
    return; // the previous frame again
  }
  CoreFrame &frame = run.last_frame;
  frame.width = width;
  frame.height = height;
  frame.pitch = pitch;
  // Copied, since the buffer belongs to the core and need not outlast this call. The size counts
  // whole rows with their padding: a pitch of 1024 and 224 lines make 229376 bytes.
  const auto *bytes = static_cast<const std::uint8_t *>(data);
  frame.rows.assign(bytes, bytes + pitch * height);
}

// NOLINTNEXTLINE(cert-dcl50-cpp): the core calls it as the C function printf-style it expects.
void keep_log(api::LogLevel /*level*/, const char *format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts a longer message to 1023 characters and the terminating zero. No newline is
  // added, so lines end only where the core's own format ends them.
  char line[1024];
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  session->run->log += line;
}

// The core calls this whenever it has a question, possibly already from set_environment. What
// `data` points to depends on the command, so each case casts it to its own type. The result tells
// the core whether the command was accepted.
bool answer_environment(unsigned command, void *data) {
  // Clearing bit 16 lets 0x10009 take the same case as 9.
  switch (command & ~api::experimental_flag) {
  case api::get_system_directory:
  case api::get_save_directory:
  case api::get_core_assets_directory:
    *static_cast<const char **>(data) = session->directory.c_str();
    return true;
  case api::set_pixel_format: {
    const int format = *static_cast<const int *>(data);
    // Recorded before the check, so a refused format can still be reported by whoever reads the
    // run.
    session->run->pixel_format_asked = format;
    return format == api::pixel_0rgb1555 || format == api::pixel_xrgb8888 ||
           format == api::pixel_rgb565;
  }
  case api::get_log_interface:
    // From here on the core may call keep_log at any time until deinit returns.
    static_cast<api::LogCallback *>(data)->log = keep_log;
    return true;
  case api::set_variables:
    // The array has no count; an entry with a null key ends it.
    for (const auto *variable = static_cast<const api::Variable *>(data); variable->key != nullptr;
         ++variable) {
      session->defaults[variable->key] = default_value(variable->value);
    }
    return true;
  case api::get_variable: {
    // Every variable keeps the value the core gives first, as in a frontend never set up.
    auto *variable = static_cast<api::Variable *>(data);
    const auto found = session->defaults.find(variable->key);
    // The pointer leads into the session's map, so the core gets no copy. A key that was never
    // declared gives null and false.
    variable->value = found != session->defaults.end() ? found->second.c_str() : nullptr;
    return variable->value != nullptr;
  }
  case api::get_variable_update: // nothing changes
  case api::get_overscan:        // the picture without the lines a television hides
  case api::get_can_dupe:        // every frame sent whole
    *static_cast<bool *>(data) = false;
    return true;
  default:
    return false;
  }
}

void ignore_sample(std::int16_t /*left*/, std::int16_t /*right*/) {}
// Returning the full count tells the core that all its samples were taken and none are left to
// send again.
std::size_t ignore_samples(const std::int16_t * /*data*/, std::size_t frames) { return frames; }
void poll_nothing() {}
std::int16_t no_button(unsigned /*port*/, unsigned /*device*/, unsigned /*index*/,
                       unsigned /*id*/) {
  return 0;
}

// The core's library, closed when the run ends however it ends.
class Library {
public:
  // RTLD_NOW resolves every function at once, so a missing dependency fails the load instead of a
  // later call. RTLD_LOCAL keeps the core's symbols from serving libraries loaded afterwards.
  explicit Library(const std::filesystem::path &path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  // A copy would hold the same handle and close it a second time.
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  ~Library() {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }
  bool loaded() const { return handle_ != nullptr; }
  template <class Function> Function find(const char *name) const {
    // dlsym hands out every symbol as void *.
    return reinterpret_cast<Function>( // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        dlsym(handle_, name));
  }

private:
  // Null when the load failed; the destructor then has nothing to close.
  void *handle_;
};

// The entry points of a core.
struct Core {
  unsigned (*api_version)() = nullptr;
  void (*set_environment)(api::EnvironmentFunction) = nullptr;
  void (*set_video_refresh)(api::VideoRefreshFunction) = nullptr;
  void (*set_audio_sample)(api::AudioSampleFunction) = nullptr;
  void (*set_audio_sample_batch)(api::AudioSampleBatchFunction) = nullptr;
  void (*set_input_poll)(api::InputPollFunction) = nullptr;
  void (*set_input_state)(api::InputStateFunction) = nullptr;
  void (*get_system_info)(api::SystemInfo *) = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  bool (*load_game)(const api::GameInfo *) = nullptr;
  void (*unload_game)() = nullptr;
  void (*run)() = nullptr;
};

// Whether the library has every entry point.
bool complete(const Core &core) {
  return core.api_version != nullptr && core.set_environment != nullptr &&
         core.set_video_refresh != nullptr && core.set_audio_sample != nullptr &&
         core.set_audio_sample_batch != nullptr && core.set_input_poll != nullptr &&
         core.set_input_state != nullptr && core.get_system_info != nullptr &&
         core.init != nullptr && core.deinit != nullptr && core.load_game != nullptr &&
         core.unload_game != nullptr && core.run != nullptr;
}

// Each decltype makes find return exactly the field's pointer type. A symbol the library lacks
// leaves its field null, which complete looks for before anything is called.
Core entry_points(const Library &library) {
  Core core;
  core.api_version = library.find<decltype(core.api_version)>("retro_api_version");
  core.set_environment = library.find<decltype(core.set_environment)>("retro_set_environment");
  core.set_video_refresh =
      library.find<decltype(core.set_video_refresh)>("retro_set_video_refresh");
  core.set_audio_sample = library.find<decltype(core.set_audio_sample)>("retro_set_audio_sample");
  core.set_audio_sample_batch =
      library.find<decltype(core.set_audio_sample_batch)>("retro_set_audio_sample_batch");
  core.set_input_poll = library.find<decltype(core.set_input_poll)>("retro_set_input_poll");
  core.set_input_state = library.find<decltype(core.set_input_state)>("retro_set_input_state");
  core.get_system_info = library.find<decltype(core.get_system_info)>("retro_get_system_info");
  core.init = library.find<decltype(core.init)>("retro_init");
  core.deinit = library.find<decltype(core.deinit)>("retro_deinit");
  core.load_game = library.find<decltype(core.load_game)>("retro_load_game");
  core.unload_game = library.find<decltype(core.unload_game)>("retro_unload_game");
  core.run = library.find<decltype(core.run)>("retro_run");
  return core;
}

} // namespace

CoreRun run_core(const std::filesystem::path &core_path, const std::string &rom, unsigned frames,
                 const std::filesystem::path &scratch) {
  CoreRun run;
  const Library library(core_path);
  if (!library.loaded()) {
    // dlerror may return null, and appending a null pointer to a string is undefined, hence the
    // fallback text below.
    const char *why =
        dlerror(); // NOLINT(concurrency-mt-unsafe): the tests load cores one at a time
    run.failure =
        "cannot load " + core_path.string() + ": " + (why != nullptr ? why : "unknown reason");
    return run;
  }
  const Core core = entry_points(library);
  if (!complete(core)) {
    run.failure = core_path.string() + " lacks a libretro entry point";
    return run;
  }
  // Asked before any other call, because the signatures declared for the remaining entry points
  // hold for this version only.
  if (core.api_version() != api::api_version) {
    run.failure = core_path.string() + " speaks libretro API " + std::to_string(core.api_version());
    return run;
  }

  Session current{&run, scratch.string(), {}};
  // Must precede set_environment, since the core may call answer_environment from inside it and
  // the callbacks dereference session unchecked.
  session = &current;
  core.set_environment(answer_environment);
  core.set_video_refresh(keep_frame);
  core.set_audio_sample(ignore_sample);
  core.set_audio_sample_batch(ignore_samples);
  core.set_input_poll(poll_nothing);
  core.set_input_state(no_button);
  core.init();

  api::SystemInfo info{};
  // Asked before loading, because need_fullpath decides how the game is handed over.
  core.get_system_info(&info);
  run.library_name = info.library_name != nullptr ? info.library_name : "";
  run.need_fullpath = info.need_fullpath;
  const std::string rom_path = (scratch / "game.sfc").string();
  // Points at the caller's bytes without copying them; `rom` outlives the core's use of it.
  api::GameInfo game{nullptr, rom.data(), rom.size(), nullptr};
  if (info.need_fullpath) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the core opens it.
    std::ofstream(rom_path, std::ios::binary)
        .write(rom.data(), static_cast<std::streamsize>(rom.size()));
    game = api::GameInfo{rom_path.c_str(), nullptr, 0, nullptr};
  }
  if (core.load_game(&game)) {
    for (unsigned frame = 0; frame < frames; ++frame) {
      core.run();
    }
    // Unloading belongs to a successful load only, while deinit below follows init in both cases.
    core.unload_game();
  } else {
    // The log is included because a core usually explains a refusal there.
    run.failure = run.library_name + " refused the game: " + run.log;
  }
  core.deinit();
  // Cleared only after deinit, during which the core may still log. The library itself closes
  // later, when `library` goes out of scope.
  session = nullptr;
  return run;
}

} // namespace snes_color::testing
