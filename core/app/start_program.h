#pragma once
// Starts an external program directly (no shell) and waits for it to end.
#include <chrono>
#include <string>

namespace cf {

enum class StartResult { NotStarted, Ended, TimedOut };

// `parameter`, when not empty, is passed as one argument, never interpreted.
// `hidden` asks for no window where the platform has that notion. The caller is
// blocked until the program ends or `limit` passes; a program still running then
// is left running. A failed start is silent to the user; the result is for tests.
StartResult Start_Program(const std::string& program, const std::string& parameter, bool hidden,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(150000));

}  // namespace cf
