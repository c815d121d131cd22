// Types keys into a Windows console as a person at its keyboard does, for the tests of a
// program's console dialogue:
//
//   console_typist PROGRAM [KEYS]...
//
// starts PROGRAM on this program's own console and types each KEYS into it in turn, each one
// once PROGRAM has read every key typed before it, so that each is a reply typed at a prompt.
// In KEYS, ^Z is Ctrl-Z and ^M is Enter, written as a console echoes the first; any other
// character is typed as itself. Ends with PROGRAM's exit status. When PROGRAM ends before it
// has read all the keys, or has not ended within 20 seconds (it is then ended), says so on
// standard error and ends with status 125.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr ULONGLONG patience_ms = 20000;
constexpr int typist_failed = 125;

struct Key {
  wchar_t character = 0;
  WORD virtual_key = 0;
  DWORD control_keys = 0;
};

// Takes the first key off `keys`.
Key next_key(std::wstring_view &keys) {
  if (keys.starts_with(L"^Z")) {
    keys.remove_prefix(2);
    return {L'\x1A', 'Z', LEFT_CTRL_PRESSED};
  }
  if (keys.starts_with(L"^M")) {
    keys.remove_prefix(2);
    return {L'\r', VK_RETURN, 0};
  }
  const wchar_t character = keys.front();
  keys.remove_prefix(1);
  const bool capital = character >= L'A' && character <= L'Z';
  const bool small = character >= L'a' && character <= L'z';
  // Digits, letters (as capitals) and the blank are their own virtual key codes.
  WORD virtual_key = 0;
  if (capital || (character >= L'0' && character <= L'9') || character == L' ') {
    virtual_key = static_cast<WORD>(character);
  } else if (small) {
    virtual_key = static_cast<WORD>(character - L'a' + L'A');
  }
  return {character, virtual_key, capital ? DWORD{SHIFT_PRESSED} : DWORD{0}};
}

// The console's input records are unions of every kind of event; these are key events.
INPUT_RECORD key_record(const Key &key, bool pressed) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD &event = record.Event.KeyEvent; // NOLINT(*-pro-type-union-access)
  event.bKeyDown = pressed ? TRUE : FALSE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = key.virtual_key;
  event.uChar.UnicodeChar = key.character; // NOLINT(*-pro-type-union-access)
  event.dwControlKeyState = key.control_keys;
  return record;
}

bool is_key_press(const INPUT_RECORD &record) {
  return record.EventType == KEY_EVENT &&
         record.Event.KeyEvent.bKeyDown != FALSE; // NOLINT(*-pro-type-union-access)
}

// Presses and releases each key of `keys` on the console.
bool type(HANDLE console, std::wstring_view keys) {
  while (!keys.empty()) {
    const Key key = next_key(keys);
    const INPUT_RECORD records[2] = {key_record(key, true), key_record(key, false)};
    DWORD written = 0;
    if (WriteConsoleInputW(console, records, 2, &written) == 0 || written != 2) {
      return false;
    }
  }
  return true;
}

// Whether every key pressed so far has been read. The console keeps the releases that follow
// the line a read took until the next read, so they are no keys unread.
bool pressed_keys_read(HANDLE console, bool &read) {
  INPUT_RECORD waiting[256];
  DWORD count = 0;
  if (PeekConsoleInputW(console, waiting, 256, &count) == 0) {
    return false;
  }
  read = std::none_of(waiting, waiting + count, is_key_press);
  return true;
}

// The console typed into, and the program that reads it.
struct Session {
  HANDLE console = INVALID_HANDLE_VALUE;
  HANDLE program = INVALID_HANDLE_VALUE;
  ULONGLONG deadline = 0;
};

enum class Wait { keys_read, program_ended, timed_out, failed };

// Waits until the program has read every key pressed, or has ended, or the deadline is past.
Wait wait_for_reading(const Session &session) {
  for (;;) {
    bool read = false;
    if (!pressed_keys_read(session.console, read)) {
      return Wait::failed;
    }
    if (read) {
      return Wait::keys_read;
    }
    if (WaitForSingleObject(session.program, 5) == WAIT_OBJECT_0) {
      // It may have read them just before it ended.
      return pressed_keys_read(session.console, read) && read ? Wait::keys_read
                                                              : Wait::program_ended;
    }
    if (GetTickCount64() > session.deadline) {
      return Wait::timed_out;
    }
  }
}

int fail(const char *what, const wchar_t *detail) {
  std::fprintf(stderr, "console_typist: %s%ls\n", what, detail);
  return typist_failed;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    std::fputs("usage: console_typist PROGRAM [KEYS]...\n", stderr);
    return 2;
  }
  HANDLE console =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return fail("no console to type into", L"");
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program = {};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &program) == 0) {
    return fail("cannot start ", argv[1]);
  }
  const Session session{console, program.hProcess, GetTickCount64() + patience_ms};
  for (int at = 2; at < argc; ++at) {
    if (!type(console, argv[at])) {
      TerminateProcess(program.hProcess, typist_failed);
      return fail("cannot type ", argv[at]);
    }
    switch (wait_for_reading(session)) {
    case Wait::keys_read:
      break;
    case Wait::program_ended:
      return fail("the program ended before it read ", argv[at]);
    case Wait::timed_out:
      TerminateProcess(program.hProcess, typist_failed);
      return fail("the program never read ", argv[at]);
    case Wait::failed:
      TerminateProcess(program.hProcess, typist_failed);
      return fail("cannot see the console's input", L"");
    }
  }
  const ULONGLONG now = GetTickCount64();
  const DWORD left = now < session.deadline ? static_cast<DWORD>(session.deadline - now) : 0;
  if (WaitForSingleObject(program.hProcess, left) != WAIT_OBJECT_0) {
    TerminateProcess(program.hProcess, typist_failed);
    return fail("the program never ended: ", argv[1]);
  }
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  return static_cast<int>(status);
}
