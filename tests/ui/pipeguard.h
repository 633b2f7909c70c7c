#pragma once
// A named pipe for a test of a window that must not wait on it: nothing reads
// it and nothing writes it. Should the window wait all the same (opening it, or
// reading or writing it), the guard opens and closes the pipe's other end after
// a grace period, again and again until the command returns, so that the test
// ends with a failure of its own rather than at its time limit.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace combicalc::test {

class CPipeGuard {
 public:
  // Makes the pipe at path; Made() tells whether that worked.
  explicit CPipeGuard(const QString& path) : m_path(path.toLocal8Bit()) {
    // A window released in its write finds no reader when the guard closes:
    // EPIPE, not the end of the test process.
    std::signal(SIGPIPE, SIG_IGN);
    m_made = ::mkfifo(m_path.constData(), 0600) == 0;
  }
  ~CPipeGuard() { Stop(); }
  CPipeGuard(const CPipeGuard&) = delete;
  CPipeGuard& operator=(const CPipeGuard&) = delete;

  bool Made() const { return m_made; }

  // Watches from now until Stop().
  void Start() {
    m_thread = std::thread([this] {
      std::unique_lock lock(m_mutex);
      if (m_stop.wait_for(lock, std::chrono::seconds(20), [this] { return m_stopped; })) return;
      while (!m_stopped) {
        m_released = true;
        // O_RDWR never blocks on a pipe and is a reader and a writer at once.
        const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopped; });
      }
    });
  }
  // Ends the watch; whether the guard had to release a waiting window.
  bool Stop() {
    {
      const std::lock_guard lock(m_mutex);
      m_stopped = true;
    }
    m_stop.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_released;
  }

 private:
  QByteArray m_path;
  bool m_made = false;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_stop;
  bool m_stopped = false;
  std::atomic<bool> m_released = false;
};

}  // namespace combicalc::test
