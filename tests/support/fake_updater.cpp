// Stands in for the external updater: records in its working folder that it ran, from
// where, with which arguments, and the job file it found there. With
// CF_FAKE_UPDATER_SLEEP_MS set it then stays running that long; CF_FAKE_UPDATER_EXIT
// gives its exit status.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  {
    std::ofstream record("updater_record.txt", std::ios::binary);
    record << "cwd=" << fs::current_path().string() << '\n';
    record << "arguments=" << argc - 1 << '\n';
    for (int i = 1; i < argc; ++i) record << "argument=" << argv[i] << '\n';
  }
  std::error_code ec;
  if (fs::exists("Ethernet_Update.xml", ec)) fs::copy_file("Ethernet_Update.xml", "updater_job_seen.xml", ec);
  if (const char* ms = std::getenv("CF_FAKE_UPDATER_SLEEP_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
  if (const char* code = std::getenv("CF_FAKE_UPDATER_EXIT")) return std::atoi(code);
  return 0;
}
