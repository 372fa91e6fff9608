#pragma once
// Real servers for the publishing tests, on 127.0.0.1 only: started by a
// test, each in a process group of its own, and killed with it.

#include <string>
#include <vector>

namespace zelvora::test {

// A port nothing listens on now.
int FreePort();
// Something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

class TServerProcess {
 public:
  TServerProcess() = default;
  ~TServerProcess() { Kill(); }
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // Starts argv with its output in log and waits until port accepts;
  // false when it did not come up within a few seconds.
  bool Start(const std::vector<std::string>& argv, int port, const std::string& log);
  // Kills the server and every process it started, at once (SIGKILL).
  void Kill();
  bool Running() const { return pid_ > 0; }

 private:
  int pid_ = 0;
};

// A test certificate authority and a server certificate it signed for
// 127.0.0.1, made with openssl in folder: ca.pem, server.pem, server.key.
// False when openssl is missing.
bool MakeTestCertificates(const std::string& folder);

}  // namespace zelvora::test
